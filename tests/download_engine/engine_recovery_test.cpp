// What the engine must get through without ending short, failing or starting over:
// runs given back while other workers are ending, resumes that meet a whole-file
// answer, and files whose size only a later answer tells.
#include <gtest/gtest.h>

#include <vector>

#include "platform/download_engine.h"
#include "platform/files.h"
#include "tests/download_engine/service_support.h"

namespace {
// A worker gives its run back (a whole-file answer, another version) while other workers
// are finding nothing left and ending: many small tasks at once make that meeting
// common. Every task must end by itself with every byte, in one version of the file.
TEST(RunsGivenBack, EveryTaskEndsWithEveryByte) {
  struct Case { const char* query; bool changes; };
  constexpr int TASKS = 16, ROUNDS = 16;
  const ByteBuffer source = source_file("one.mp4");
  const std::string folder = fresh_folder();
  for (const Case& c : {Case{"norangeevery=2", false}, Case{"change=3", true}}) {
    const ByteBuffer expected = c.changes ? changed_version(source) : source;
    Recorder recorder;
    for (int round = 0; round < ROUNDS; ++round) {
      std::vector<Download> downloads(TASKS);
      std::vector<int> handles;
      for (int i = 0; i < TASKS; ++i) {
        const std::string local = folder + std::to_string(i) + ".tmp";
        ASSERT_TRUE(download_start(downloads[i], test_params(once(http_url("one.mp4", c.query)), local, 5)));
        handles.push_back(download_task_handle(downloads[i]));
      }
      for (int i = 0; i < TASKS; ++i) {
        ASSERT_TRUE(recorder.wait_ended(handles[i])) << c.query;
        ContractExpectation contract{true, static_cast<int64_t>(source.size())};
        contract.fetched_again = true;
        check_event_contract(recorder.events_of(handles[i]), contract);
        const std::string local = folder + std::to_string(i) + ".tmp";
        EXPECT_TRUE(read_file(local) == expected) << c.query << ", round " << round << ", task " << i;
        ASSERT_TRUE(delete_file(local));
      }
      if (::testing::Test::HasFailure()) return;
    }
  }
}
}  // namespace
