// Threads the system cannot make: a start is refused cleanly, a task short of workers
// goes on with those it has, an HTTPS call without its thread is a failed attempt. A
// process of its own, so that no call thread of an earlier test waits idle to be reused.
#include <gtest/gtest.h>

#include <atomic>

#include "platform/download_engine.h"
#include "platform/download_engine/engine_thread.h"
#include "platform/files.h"
#include "tests/download_engine/service_support.h"

namespace {
const auto* const environment = ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment);

// While it lives, threads of one kind are refused, at most `most` of them, once the
// first `spared` have been made; it counts those it refused.
class RefusedThreads {
 public:
  RefusedThreads(EngineThread kind, int spared, int most = 1000) {
    kind_ = kind;
    spared_ = spared;
    left_ = most;
    refused_ = 0;
    engine_thread_refusal = refuse;
  }
  ~RefusedThreads() { engine_thread_refusal = nullptr; }
  int refused() const { return refused_; }

 private:
  static bool refuse(EngineThread kind) {
    if (kind != kind_ || spared_-- > 0 || left_-- <= 0) return false;
    ++refused_;
    return true;
  }
  static inline EngineThread kind_ = EngineThread::MANAGER;
  static inline std::atomic<int> spared_{0}, left_{0}, refused_{0};
};

// The start is refused and leaves nothing behind: no event, no file, no claim on it (a
// later start of the same file runs).
TEST(EngineThreads, AStartWithoutItsManagerOrFirstWorkerIsRefused) {
  for (const EngineThread kind : {EngineThread::MANAGER, EngineThread::WORKER}) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.tmp";
    const TaskParam params = test_params(once(http_url("one.mp4")), local, 5);
    Download download;
    {
      RefusedThreads refused(kind, 0);
      EXPECT_FALSE(download_start(download, params));
      EXPECT_EQ(refused.refused(), 1);
    }
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
    // A while for anything that would follow.
    EXPECT_FALSE(recorder.wait_for([](const RecordedEvent&) { return true; }, 300)) << "an event came";
    EXPECT_FALSE(file_exists(local));

    ASSERT_TRUE(download_start(download, params));
    const int handle = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(handle));
    EXPECT_TRUE(read_file(local) == source_file("one.mp4"));
  }
}

// Only the first worker's thread is made: it fetches every run itself.
TEST(EngineThreads, ATaskShortOfWorkersGoesOnWithThoseItHas) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.tmp";
  Download download;
  RefusedThreads refused(EngineThread::WORKER, 1);
  ASSERT_TRUE(download_start(download, test_params(once(http_url("four.mp4")), local, 5)));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  EXPECT_EQ(refused.refused(), 1) << "a refused worker is not asked for again";
  const ByteBuffer source = source_file("four.mp4");
  EXPECT_TRUE(read_file(local) == source);
  check_event_contract(recorder.events_of(handle), {true, static_cast<int64_t>(source.size()), 1});
}

// The first HTTPS call thread is refused: that attempt fails, the next one runs.
TEST(EngineThreads, AnHttpsCallWithoutItsThreadIsRetried) {
  if (!EngineTestEnvironment::certificate_trusted()) GTEST_FAIL() << "the test certificate could not be added to the trusted roots";
  Recorder recorder;
  const std::string local = fresh_folder() + "v.tmp";
  Download download;
  RefusedThreads refused(EngineThread::CALL, 0, 1);
  ASSERT_TRUE(download_start(download, test_params(once(https_url("one.mp4")), local, 1)));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  EXPECT_EQ(refused.refused(), 1);
  const ByteBuffer source = source_file("one.mp4");
  EXPECT_TRUE(read_file(local) == source);
  check_event_contract(recorder.events_of(handle), {true, static_cast<int64_t>(source.size()), 1});
}
}  // namespace
