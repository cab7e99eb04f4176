// What the engine must get through without ending short, failing or starting over:
// runs given back while other workers are ending, resumes that meet a whole-file
// answer, and files whose size only a later answer tells.
#include <gtest/gtest.h>

#include <chrono>
#include <thread>
#include <vector>

#include "platform/download_engine.h"
#include "platform/download_engine/resume_state.h"
#include "platform/files.h"
#include "tests/download_engine/service_support.h"

namespace {
using namespace std::chrono_literals;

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

// A server that serves ranges but answers some requests with the whole file: such an
// answer is a failed attempt of the worker, before a pause and after it alike, and the
// bytes the task has stay. One connection asks for its first 64 KiB and then for the
// rest; a pause falls inside the second request, so the resumed task's first request is
// the third.
TEST(WholeFileForARange, IsRetriedAndTheBytesPresentStay) {
  struct Case { const char* query; bool pause; };
  const ByteBuffer source = source_file("one.mp4");
  for (const Case& c : {Case{"rate=300000&norangeevery=3", true}, Case{"norangeevery=2", false}}) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.mp4.tmp";
    const TaskParam params = test_params(once(http_url("one.mp4", c.query)), local, 1);
    Download download;
    ASSERT_TRUE(download_start(download, params));
    int32_t kept = 0;
    if (c.pause) {
      const int first = download_task_handle(download);
      for (int waited = 0; download_bytes_present(download) < 200000 && waited < 10000; waited += 10)
        std::this_thread::sleep_for(10ms);
      ByteBuffer state;
      ASSERT_TRUE(download_stop_keep_state(download, state, 2));
      ASSERT_TRUE(recorder.wait_ended(first));
      kept = recorder.events_of(first).back().value;
      ASSERT_GE(kept, 200000) << "the pause came before the second request";
      ASSERT_LT(kept, static_cast<int32_t>(source.size())) << "the pause came after the last byte";
      ASSERT_TRUE(download_resume(download, params, state));
    }
    const int last = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(last)) << c.query;
    // Every byte is received once: none of those present is fetched again.
    check_event_contract(recorder.events_of(last), {true, static_cast<int64_t>(source.size()), 1, kept});
    EXPECT_TRUE(read_file(local) == source) << c.query;
  }
}

// Files whose size the first answer does not tell: a file of 0 bytes (its first ranged
// request gets 416), a server whose ranges give "*" as the total (the 416 at the end
// tells it), and a stream without a length, cut, whose ranges then state it. Each task
// ends by itself with every byte, and reports the size it ends with.
TEST(SizeToldLate, TaskEndsWithEveryByteUpToTheTotal) {
  struct Case { const char* query; int connections; bool empty; };
  const Case cases[] = {
      {"empty=1", 5, true},
      {"nototal=1", 3, false},
      {"rangesafter=1&chunked=1&drop=300000x1", 3, false},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.mp4.tmp";
    Download download;
    ASSERT_TRUE(download_start(download, test_params(once(http_url("one.mp4", c.query)), local, c.connections)));
    const int handle = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(handle)) << c.query;
    const ByteBuffer expected = c.empty ? ByteBuffer{} : source_file("one.mp4");
    check_event_contract(recorder.events_of(handle), {true, static_cast<int64_t>(expected.size())});
    EXPECT_TRUE(file_exists(local)) << c.query;
    EXPECT_TRUE(read_file(local) == expected) << c.query;
  }
}

// Paused once every byte was in but before it had ended, a task's state has nothing left
// to fetch. Its resume still tells the size and ends with it; a file deleted meanwhile
// fails the worker, as any resume of a file that has gone does.
TEST(ResumeWithNothingLeft, ReportsTheSizeOrFailsWithoutItsFile) {
  const ByteBuffer source = source_file("one.mp4");
  for (const bool file_kept : {true, false}) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.mp4.tmp";
    if (file_kept) { ASSERT_TRUE(write_file(local, source)); }
    const TaskParam params = test_params(http_url("one.mp4"), local, 5);
    ResumeState whole;
    whole.source_url = params.source_url;
    whole.local_file = local;
    whole.total = whole.kept = static_cast<int64_t>(source.size());
    whole.file_created = true;
    Download download;
    ASSERT_TRUE(download_resume(download, params, write_resume_state(whole)));
    const int handle = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(handle));
    const std::vector<RecordedEvent> events = recorder.events_of(handle);
    check_event_contract(events, {file_kept, static_cast<int64_t>(source.size()), 1, whole.kept});
    EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), file_kept ? 0 : 1);
    EXPECT_EQ(file_exists(local), file_kept);
  }
}
}  // namespace
