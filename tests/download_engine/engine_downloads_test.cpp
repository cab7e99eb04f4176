// The engine against the fake service: every download compared byte for byte with its
// source, and every task's events checked against the event contract.
#include <gtest/gtest.h>

#include <windows.h>
#include <tlhelp32.h>

#include <algorithm>
#include <chrono>
#include <mutex>
#include <thread>
#include <utility>
#include <vector>

#include "platform/download_engine.h"
#include "platform/download_engine/failure.h"
#include "platform/download_engine/resume_state.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "tests/download_engine/service_support.h"

// A reason shows as its number in a failed check.
void PrintTo(FailureReason reason, std::ostream* out) { *out << "FailureReason " << static_cast<int>(reason); }

namespace {
using namespace std::chrono_literals;

const auto* const environment = ::testing::AddGlobalTestEnvironment(new EngineTestEnvironment);

struct DownloadCase {
  const char* name;
  std::string url;
  std::string file;  // the source file the result must equal
  int connections;
  int workers;       // workers the task must start, 0: not checked
  // The events must show at least one segment moved from one worker to another.
  bool expect_moved = false;
  bool expect_reconnect = false;  // a fault makes some worker connect again
  bool with_ftp_account = false;
  int receive_timeout_ms = 3000;
};

// The fields are given by position, so a new field belongs at the end with a default. googletest
// builds this list when it registers the tests, before SetUp has run, so the URL helpers must work
// without an initialised engine.
std::vector<DownloadCase> download_cases() {
  return {
      {"http_one_connection", http_url("one.mp4"), "one.mp4", 1, 1},
      // The first answer stalls before its body: the other four finish and take over.
      {"http_five_connections_take_over", http_url("four.mp4", "stall=1500x1@0"), "four.mp4", 5, 5, true},
      {"file_smaller_than_connection_count", http_url("tiny.bin"), "tiny.bin", 5, 1},
      {"server_without_ranges", http_url("one.mp4", "norange=1"), "one.mp4", 5, 1},
      {"unknown_size_without_ranges", http_url("one.mp4", "norange=1&nolength=1"), "one.mp4", 3, 1},
      {"chunked_without_ranges", http_url("one.mp4", "norange=1&chunked=1"), "one.mp4", 3, 1},
      {"redirect", http_base() + "/redirect/302/files/one.mp4", "one.mp4", 3, 3},
      {"https_one_connection", https_url("one.mp4"), "one.mp4", 1, 1},
      {"https_four_connections", https_url("four.mp4"), "four.mp4", 4, 4},
      {"ftp_anonymous_one_connection", ftp_url("one.mp4"), "one.mp4", 1, 1},
      {"ftp_account_four_connections", ftp_url("four.mp4"), "four.mp4", 4, 4, false, false, true},
      {"dropped_mid_body_recovered", http_url("four.mp4", "drop=300000x4"), "four.mp4", 3, 3, false, true},
      {"server_errors_recovered", http_url("one.mp4", "fail=503x2"), "one.mp4", 2, 0},
      {"stall_recovered_by_receive_timeout", http_url("one.mp4", "stall=8000x1@30000"), "one.mp4", 1, 1,
       false, true, false, 700},
  };
}

// googletest finds this through the argument's namespace and prints the case with it when a test
// fails; it has to stay in the same namespace as the struct.
void PrintTo(const DownloadCase& c, std::ostream* out) { *out << c.url << " with " << c.connections; }

class Downloads : public ::testing::TestWithParam<DownloadCase> {};

TEST_P(Downloads, FileEqualsItsSourceAndEventsKeepTheContract) {
  const DownloadCase& c = GetParam();
  if (c.url.rfind("https", 0) == 0 && !EngineTestEnvironment::certificate_trusted())
    GTEST_FAIL() << "the test certificate could not be added to the trusted roots";
  Recorder recorder;
  const std::string local = fresh_folder() + "video.mp4.tmp";
  TaskParam params = test_params(once(c.url), local, c.connections);
  params.receive_timeout_ms = c.receive_timeout_ms;
  if (c.with_ftp_account) params.ftp_user = ftp_user(), params.ftp_password = ftp_password();
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int handle = download_task_handle(download);
  ASSERT_NE(handle, NO_TASK_HANDLE);
  ASSERT_TRUE(recorder.wait_ended(handle));
  EXPECT_TRUE(wait_holds_none(download));

  const ByteBuffer source = source_file(c.file);
  ASSERT_FALSE(source.empty());
  EXPECT_TRUE(read_file(local) == source) << "the local file differs from its source";
  const std::vector<RecordedEvent> events = recorder.events_of(handle);
  check_event_contract(events, {true, static_cast<int64_t>(source.size()), c.workers});
  if (c.expect_moved) { EXPECT_GE(count_code(events, ENGINE_EVENT_SEGMENT_MOVED), 1); }
  if (c.expect_reconnect) { EXPECT_GT(count_code(events, ENGINE_EVENT_SEGMENT_BEGUN), count_code(events, ENGINE_EVENT_WORKER_STARTED)); }
  EXPECT_EQ(count_code(events, ENGINE_EVENT_FILE_EXISTS), 0);
}

// The case name becomes part of the test's name, so it must be unique in the list and hold only
// letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Engine, Downloads, ::testing::ValuesIn(download_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Replies that are not what was asked for, and a file that changes on the server: the
// task ends with a file equal to one version of the source (the later one when it
// changed), never a page written into it or two versions spliced.
struct FaultCase {
  const char* name;
  std::string url;
  std::string file;
  int connections;
  bool changes = false;  // the result must be the file's second version
  int receive_timeout_ms = 3000;
};

void PrintTo(const FaultCase& c, std::ostream* out) { *out << c.url << " with " << c.connections; }

std::vector<FaultCase> fault_cases() {
  return {
      {"page_after_a_drop", http_url("one.mp4", "drop=300000x2&page=3"), "one.mp4", 1},
      {"page_after_a_drop_at_0", http_url("one.mp4", "drop=0x1&page=2"), "one.mp4", 1},
      {"pages_among_five", http_url("four.mp4", "drop=200000x3&page=4x2"), "four.mp4", 5},
      {"pages_among_sixteen", http_url("four.mp4", "drop=100000x4&page=5x3"), "four.mp4", 16},
      {"length_longer_than_the_range", http_url("four.mp4", "lie=1000x2"), "four.mp4", 5},
      {"length_shorter_than_the_range", http_url("four.mp4", "lie=-1000x2"), "four.mp4", 5},
      {"range_for_another_position", http_url("four.mp4", "rangeoff=1000x2"), "four.mp4", 5},
      {"some_requests_ignore_ranges", http_url("four.mp4", "norangeevery=3"), "four.mp4", 5},
      {"ranges_only_for_the_first_request", http_url("four.mp4", "rangesfor=1"), "four.mp4", 5},
      {"changed_after_the_first_request", http_url("four.mp4", "change=1"), "four.mp4", 5, true},
      {"changed_and_if_range_ignored", http_url("four.mp4", "change=1&ifrange=ignore"), "four.mp4", 5, true},
      {"changed_after_a_drop", http_url("one.mp4", "change=2&drop=300000x2"), "one.mp4", 1, true},
      // The first request is one chunk; the second's first chunk claims more than it holds:
      // 16 bytes, or 7, which reach just past the next chunk's size "40000", so that a CR LF
      // follows the claim all the same.
      {"chunk_claims_more_than_it_holds", http_url("one.mp4", "chunked=1&shortclaim=16x2"), "one.mp4", 1},
      {"chunk_claim_that_ends_before_a_cr_lf", http_url("one.mp4", "chunked=1&shortclaim=7x2"), "one.mp4", 1},
      {"ftp_dropped_data_channel", ftp_fault_url("drop=300000x1", "one.mp4"), "one.mp4", 1},
      {"ftp_dropped_data_channels_of_four", ftp_fault_url("drop=300000x3", "four.mp4"), "four.mp4", 4},
      {"ftp_stalled_data_channel", ftp_fault_url("stall=5000x1@100000", "one.mp4"), "one.mp4", 1, false, 700},
  };
}

class Faults : public ::testing::TestWithParam<FaultCase> {};

TEST_P(Faults, FileIsOneVersionOfItsSource) {
  const FaultCase& c = GetParam();
  Recorder recorder;
  const std::string local = fresh_folder() + "video.mp4.tmp";
  TaskParam params = test_params(once(c.url), local, c.connections);
  params.receive_timeout_ms = c.receive_timeout_ms;
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  const ByteBuffer source = source_file(c.file);
  // Exactly one version is accepted: a file spliced from both fails, and so does a complete copy
  // of the first version where the second is due.
  const ByteBuffer expected = c.changes ? changed_version(source) : source;
  EXPECT_TRUE(read_file(local) == expected) << "the local file is not " << (c.changes ? "the new version" : "its source");
  ContractExpectation contract{true, static_cast<int64_t>(source.size())};
  // Set for every fault case, whether or not its fault made the engine fetch bytes a second time.
  contract.fetched_again = true;
  check_event_contract(recorder.events_of(handle), contract);
}

INSTANTIATE_TEST_SUITE_P(Engine, Faults, ::testing::ValuesIn(fault_cases()),
                         [](const auto& info) { return std::string(info.param.name); });

// Starts a task, stops it once at least bytes are present, resumes it from its state
// and waits for the resumed task's end: the resumed task's handle, NO_TASK_HANDLE after
// a failure. kept, when given, gets the bytes present at the stop.
int pause_once_and_resume(Recorder& recorder, Download& download, const TaskParam& params, int32_t bytes,
                          int32_t* kept = nullptr) {
  if (!download_start(download, params)) return ADD_FAILURE() << "not started", NO_TASK_HANDLE;
  const int first = download_task_handle(download);
  for (int waited = 0; download_bytes_present(download) < bytes && waited < 10000; waited += 10)
    std::this_thread::sleep_for(10ms);
  ByteBuffer state;
  if (!download_stop_keep_state(download, state, 2) || !recorder.wait_ended(first))
    return ADD_FAILURE() << "not stopped", NO_TASK_HANDLE;
  EXPECT_GE(recorder.events_of(first).back().value, bytes) << "bytes kept at the stop";
  if (kept) *kept = recorder.events_of(first).back().value;
  if (!download_resume(download, params, state)) return ADD_FAILURE() << "not resumed", NO_TASK_HANDLE;
  const int second = download_task_handle(download);
  if (!recorder.wait_ended(second)) return ADD_FAILURE() << "the resumed task did not end", NO_TASK_HANDLE;
  return second;
}

// A refused start must leave the object as it was: without a task when it had none, with its
// running task when it had one.
TEST(EngineStart, RefusesOtherSchemesAndASecondTaskInOneObject) {
  Recorder recorder;
  const std::string folder = fresh_folder();
  for (const char* url : {"file:///C:/windows/win.ini", "mms://127.0.0.1/x", "127.0.0.1/files/one.mp4", ""}) {
    // A new object for each URL, so that a refusal can only come from the URL and not from a task
    // an earlier round left behind.
    Download download;
    EXPECT_FALSE(download_start(download, test_params(url, folder + "x.tmp"))) << url;
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
  }
  Download download;
  // The rate in the query slows the transfer, so that this task is still running when the second
  // start is tried.
  ASSERT_TRUE(download_start(download, test_params(http_url("one.mp4", "rate=200000"), folder + "a.tmp")));
  const int handle = download_task_handle(download);
  EXPECT_FALSE(download_start(download, test_params(http_url("one.mp4"), folder + "b.tmp")));
  EXPECT_EQ(download_task_handle(download), handle);
  // The object lets go of its task at once, while the task's end is still to come; the saved
  // handle is what the wait below goes by.
  download_release(download);
  EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
  EXPECT_TRUE(recorder.wait_ended(handle));
  // The refused start must not have created its file either.
  EXPECT_FALSE(file_exists(folder + "b.tmp"));
}

// The failures the engine's workers end with, by task handle, while one lives.
class FailureLog {
 public:
  FailureLog() { watch_failures(record); }
  ~FailureLog() { watch_failures(nullptr); }
  std::vector<FailureReason> reasons_of(int handle) {
    std::lock_guard lock(mutex_);
    std::vector<FailureReason> reasons;
    for (const auto& [of, reason] : log_)
      if (of == handle) reasons.push_back(reason);
    return reasons;
  }

 private:
  static void record(int handle, const Failure& failure) {
    std::lock_guard lock(mutex_);
    log_.emplace_back(handle, failure.reason);
  }
  static inline std::mutex mutex_;
  static inline std::vector<std::pair<int, FailureReason>> log_;
};

struct FailureCase {
  const char* name;
  std::string url;
  FailureReason reason;
  std::string folder_suffix = "";  // appended to a fresh folder: a missing subfolder can't hold the file
};

void PrintTo(const FailureCase& c, std::ostream* out) { *out << c.url; }

class Failures : public ::testing::TestWithParam<FailureCase> {};

// Each ends with one failed worker, for its own reason, and a task-ended value of 0:
// never a completion that did not happen.
TEST_P(Failures, WorkerFailsAndTheTaskEnds) {
  const FailureCase& c = GetParam();
  Recorder recorder;
  FailureLog failures;
  const std::string local = fresh_folder() + c.folder_suffix + "v.tmp";
  Download download;
  ASSERT_TRUE(download_start(download, test_params(once(c.url), local, 3)));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  const std::vector<RecordedEvent> events = recorder.events_of(handle);
  check_event_contract(events, {false, -1, 1});
  EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), 1);
  EXPECT_EQ(count_code(events, ENGINE_EVENT_DATA_RECEIVED), 0);
  EXPECT_EQ(events.back().value, 0);
  EXPECT_EQ(failures.reasons_of(handle), std::vector<FailureReason>{c.reason});
  EXPECT_TRUE(wait_holds_none(download));
}

std::string redirected(int hops, const std::string& path) {
  std::string url = http_base();
  for (int hop = 0; hop < hops; ++hop) url += "/redirect/302";
  return url + path;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Failures,
    ::testing::Values(
        FailureCase{"attempts_used_up", http_url("one.mp4", "fail=503"), FailureReason::ATTEMPTS_USED_UP},
        FailureCase{"file_not_on_server", http_url("missing.mp4"), FailureReason::FILE_REFUSED},
        FailureCase{"ftp_file_not_on_server", ftp_url("missing.mp4"), FailureReason::FILE_REFUSED},
        FailureCase{"ftp_wrong_password", "ftp://nobody:wrong@" + ftp_url("one.mp4").substr(6),
                    FailureReason::LOGIN_REFUSED},
        // One hop more than a request follows (five).
        FailureCase{"too_many_redirects", redirected(6, "/files/one.mp4"), FailureReason::TOO_MANY_REDIRECTS},
        // Location: ///files/one.mp4, an address with no host.
        FailureCase{"location_without_a_host", redirected(1, "///files/one.mp4"), FailureReason::BAD_LOCATION},
        FailureCase{"line_break_in_the_path", http_url("one.mp4") + "\r\nX-Injected: 1",
                    FailureReason::BAD_REQUEST_TEXT},
        FailureCase{"ftp_line_break_in_the_path", ftp_url("one.mp4%0D%0ADELE%20one.mp4"),
                    FailureReason::BAD_REQUEST_TEXT},
        FailureCase{"local_file_cannot_be_created", http_url("one.mp4"), FailureReason::FILE_CREATE_FAILED,
                    "no-such-folder\\"}),
    [](const auto& info) { return std::string(info.param.name); });

// Stops and resumes a throttled five-connection download again and again; every resume
// is a new task with a new handle and the bytes kept count from the start.
TEST(EngineResume, PauseAndResumeManyTimesGiveAnIdenticalFile) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.mp4.tmp";
  TaskParam params = test_params(http_url("one.mp4", "rate=60000"), local, 5);
  // Shorter than the wait before a paced read of so slow a connection (about a second):
  // the stop must cut that wait short, or a worker is cut off.
  params.stop_wait_ms = 400;
  Download download;
  ASSERT_TRUE(download_start(download, params));
  // Collects the handle of every task, seven in the end: the first start and six resumes.
  std::vector<int> handles{download_task_handle(download)};
  int32_t last_present = 0;
  for (int round = 0; round < 6; ++round) {
    std::this_thread::sleep_for(150ms);
    ByteBuffer state;
    ASSERT_TRUE(download_stop_keep_state(download, state, 2)) << "round " << round;
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
    EXPECT_LE(state.size(), RESUME_STATE_MAX_BYTES);
    // The download no longer holds this task, so its end is awaited through the saved handle.
    ASSERT_TRUE(recorder.wait_ended(handles.back()));
    const std::vector<RecordedEvent> events = recorder.events_of(handles.back());
    check_event_contract(events, {false, static_cast<int64_t>(source_file("one.mp4").size()), 0});
    EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), 0) << "a worker did not end within the stop wait";
    // The bytes present at one stop may not fall below those at the stop before, or a resume has
    // lost part of the file.
    EXPECT_GE(events.back().value, last_present);
    last_present = events.back().value;
    ASSERT_TRUE(download_resume(download, params, state));
    // The local file exists by now, but it is the task's own, so the resume must go on with it
    // without asking.
    EXPECT_EQ(count_code(recorder.events_of(download_task_handle(download)), ENGINE_EVENT_FILE_EXISTS), 0);
    // Asked straight after the resume: the kept bytes must count before the new task has received
    // anything.
    EXPECT_GE(download_bytes_present(download), last_present);
    handles.push_back(download_task_handle(download));
    EXPECT_NE(handles.back(), handles[handles.size() - 2]);
  }
  ASSERT_TRUE(recorder.wait_ended(handles.back()));
  // The last value is what the final task started with, so its own received bytes have to make up
  // only the rest of the file.
  check_event_contract(recorder.events_of(handles.back()),
                       {true, static_cast<int64_t>(source_file("one.mp4").size()), 0, last_present});
  EXPECT_TRUE(read_file(local) == source_file("one.mp4"));
}

TEST(EngineResume, DeletedLocalFileFailsTheWorker) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.mp4.tmp";
  const TaskParam params = test_params(http_url("one.mp4", "rate=300000"), local, 2);
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int first = download_task_handle(download);
  // Waits for data, so that the state records bytes that the deletion below then takes away.
  ASSERT_TRUE(recorder.wait_for([&](const RecordedEvent& e) { return e.handle == first && e.code == ENGINE_EVENT_DATA_RECEIVED; }));
  ByteBuffer state;
  ASSERT_TRUE(download_stop_keep_state(download, state, 2));
  ASSERT_TRUE(recorder.wait_ended(first));
  ASSERT_TRUE(delete_file(local));
  // The resume itself succeeds: the missing file is noticed by the workers and shows only in the
  // events.
  ASSERT_TRUE(download_resume(download, params, state));
  const int second = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(second));
  const std::vector<RecordedEvent> events = recorder.events_of(second);
  check_event_contract(events, {false, -1, 0});
  // At least one and not exactly one, because two connections were asked for and both may meet the
  // missing file.
  EXPECT_GE(count_code(events, ENGINE_EVENT_WORKER_FAILED), 1);
  EXPECT_EQ(count_code(events, ENGINE_EVENT_DATA_RECEIVED), 0);
  // A file created anew would lack the bytes that the state counts as present, so none may appear.
  EXPECT_FALSE(file_exists(local));
}

// The server changed between the stop and the resume. Without ranges any more, the
// kept bytes cannot be trusted to line up with a stream from 0; with a new version of
// the file, the resume's If-Range gets the whole of it. Either way the file is fetched
// again whole, every byte received again.
TEST(EngineResume, ServerChangedWhilePausedIsFetchedAgainWhole) {
  struct Case { const char* query; int32_t kept; bool changes; };
  const Case cases[] = {
      {"rate=300000&rangesfor=1", 1, false},
      {"rate=300000&change=2", 100000, true},  // the first two requests get the first version
      // An ETag too long for the state, and no date: the resume cannot ask for the
      // version, and the reply of the new one must not be taken for it.
      {"rate=300000&change=2&validators=long", 100000, true},
  };
  for (const Case& c : cases) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.mp4.tmp";
    const TaskParam params = test_params(once(http_url("one.mp4", c.query)), local, 1);
    Download download;
    const int second = pause_once_and_resume(recorder, download, params, c.kept);
    ASSERT_NE(second, NO_TASK_HANDLE) << c.query;
    const ByteBuffer source = source_file("one.mp4");
    check_event_contract(recorder.events_of(second), {true, static_cast<int64_t>(source.size()), 1, 0});
    EXPECT_TRUE(read_file(local) == (c.changes ? changed_version(source) : source)) << c.query;
  }
}

// An unchanged file goes on from the bytes kept: the reply confirms a version kept as a
// digest; a server that sends no validators at all leaves nothing to confirm (every
// resume there would otherwise fetch the whole file again).
TEST(EngineResume, UnchangedFileGoesOnFromTheBytesKept) {
  for (const char* query : {"rate=300000&validators=long", "rate=300000&validators=none"}) {
    Recorder recorder;
    const std::string local = fresh_folder() + "v.mp4.tmp";
    const TaskParam params = test_params(once(http_url("one.mp4", query)), local, 1);
    Download download;
    int32_t kept = 0;
    const int second = pause_once_and_resume(recorder, download, params, 100000, &kept);
    ASSERT_NE(second, NO_TASK_HANDLE) << query;
    const ByteBuffer source = source_file("one.mp4");
    check_event_contract(recorder.events_of(second), {true, static_cast<int64_t>(source.size()), 1, kept});
    EXPECT_TRUE(read_file(local) == source) << query;
  }
}

// Stopped while its first connection is still refused, the task never made its file;
// a file of that name made meanwhile by someone else is left alone by the resume.
TEST(EngineResume, ResumeNeverTakesOverAFileItDidNotMake) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.mp4.tmp";
  const TaskParam params = test_params(once(http_url("one.mp4", "fail=503x1")), local, 1);
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int first = download_task_handle(download);
  ByteBuffer state;
  // Stopped with no wait after the start, while the only answer so far can be the refusal.
  ASSERT_TRUE(download_stop_keep_state(download, state, 2));
  ASSERT_TRUE(recorder.wait_ended(first));
  // The rest of the test rests on this: had the task made the file, the resume would be entitled
  // to it.
  ASSERT_FALSE(file_exists(local));
  write_file(local, std::string_view("someone else's"));
  ASSERT_TRUE(download_resume(download, params, state));
  const int second = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(second));
  EXPECT_EQ(count_code(recorder.events_of(second), ENGINE_EVENT_WORKER_FAILED), 1);
  // The contents are compared as well, so that truncating or overwriting the other file would
  // show.
  EXPECT_EQ(to_text(read_file(local)), "someone else's");
  ASSERT_TRUE(delete_file(local));  // with the name free, the same state goes on
  ASSERT_TRUE(download_resume(download, params, state));
  const int third = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(third));
  check_event_contract(recorder.events_of(third), {true, static_cast<int64_t>(source_file("one.mp4").size()), 1});
  EXPECT_TRUE(read_file(local) == source_file("one.mp4"));
}

// A state is refused before any task exists, so after each refusal the object still holds none and
// can be tried with the next one.
TEST(EngineResume, EmptyDamagedAndOversizedStatesAreRefused) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.tmp";
  const TaskParam params = test_params(http_url("one.mp4", "rate=300000"), local, 1);
  Download download;
  ASSERT_TRUE(download_start(download, params));
  ByteBuffer good;
  std::this_thread::sleep_for(100ms);
  ASSERT_TRUE(download_stop_keep_state(download, good, 2));
  ByteBuffer damaged = good;
  // Flips one bit in the middle and keeps the size, so only a check of the contents can notice it.
  damaged[damaged.size() / 2] ^= 1;
  ByteBuffer oversized = good;
  // One byte over the limit, filled up with zeros. The good state still stands at the front, so
  // reading just that part would wrongly succeed.
  oversized.resize(RESUME_STATE_MAX_BYTES + 1);
  for (const ByteBuffer& state : {ByteBuffer{}, damaged, oversized}) {
    EXPECT_FALSE(download_resume(download, params, state));
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
  }
  // Filled beforehand, so that a failed stop which clears or overwrites its output is noticed.
  ByteBuffer untouched = {1, 2, 3};
  EXPECT_FALSE(download_stop_keep_state(download, untouched, 2));  // holds none
  EXPECT_EQ(untouched, (ByteBuffer{1, 2, 3}));
  // Without a task both counters answer 0 and not the values of the last one.
  EXPECT_EQ(download_bytes_present(download), 0);
  EXPECT_EQ(download_bytes_since_last(download), 0);
}

struct FileExistsCase {
  const char* name;
  // What the callback answers when the name is taken: 0 picks a free numbered name, 1 gives up, 2
  // keeps the name and replaces the file.
  int answer;
  std::vector<std::string> existing;  // names present before the start
  std::string written;                // where the download must land, "" for nowhere
};

void PrintTo(const FileExistsCase& c, std::ostream* out) { *out << "answer " << c.answer; }

class FileExists : public ::testing::TestWithParam<FileExistsCase> {};

TEST_P(FileExists, AnswerIsObeyed) {
  const FileExistsCase& c = GetParam();
  Recorder recorder;
  // Set before the start, because the question may come at any moment after it.
  recorder.file_exists_answer = c.answer;
  const std::string folder = fresh_folder();
  const std::string old_bytes = "older file";
  for (const std::string& name : c.existing) write_file(folder + name, old_bytes);
  Download download;
  ASSERT_TRUE(download_start(download, test_params(http_url("one.mp4"), folder + "v.mp4.tmp", 2)));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  const std::vector<RecordedEvent> events = recorder.events_of(handle);
  // One question for the whole task, even with two connections and even when every numbered name
  // has to be tried.
  ASSERT_EQ(count_code(events, ENGINE_EVENT_FILE_EXISTS), 1);
  // The assertion above makes sure that there is a match, so the iterator can be dereferenced.
  const RecordedEvent asked = *std::find_if(events.begin(), events.end(), [](const RecordedEvent& e) { return e.code == ENGINE_EVENT_FILE_EXISTS; });
  // The event carries the size of the file in the way, 10 bytes here, and in extra the size of the
  // one to be downloaded.
  EXPECT_EQ(asked.value, static_cast<int>(old_bytes.size()));
  EXPECT_EQ(asked.extra, static_cast<int>(source_file("one.mp4").size()));
  const bool downloads = !c.written.empty();
  check_event_contract(events, {downloads, static_cast<int64_t>(source_file("one.mp4").size()), 0});
  // Giving up and finding no free name both end as one failed worker.
  EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), downloads ? 0 : 1);
  if (downloads) { EXPECT_TRUE(read_file(folder + c.written) == source_file("one.mp4")); }
  // Every file that was there must keep its old bytes, except the one the answer allowed to be
  // replaced. With no landing place, all of them are checked.
  for (const std::string& name : c.existing)
    if (name != c.written) { EXPECT_EQ(to_text(read_file(folder + name)), old_bytes) << name; }
}

// The plain name and the numbers 1 to 99, 100 names in all. The number stands before the whole
// double extension, as in v(1).mp4.tmp. With all of these taken the engine is expected to give up.
std::vector<std::string> all_numbered_names() {
  std::vector<std::string> names{"v.mp4.tmp"};
  for (int n = 1; n <= 99; ++n) names.push_back("v(" + std::to_string(n) + ").mp4.tmp");
  return names;
}

INSTANTIATE_TEST_SUITE_P(
    Engine, FileExists,
    ::testing::Values(FileExistsCase{"pick_free_name", 0, {"v.mp4.tmp"}, "v(1).mp4.tmp"},
                      FileExistsCase{"pick_next_free_name", 0, {"v.mp4.tmp", "v(1).mp4.tmp"}, "v(2).mp4.tmp"},
                      FileExistsCase{"every_name_taken", 0, all_numbered_names(), ""},
                      FileExistsCase{"give_up", 1, {"v.mp4.tmp"}, ""},
                      FileExistsCase{"keep_name", 2, {"v.mp4.tmp"}, "v.mp4.tmp"}),
    [](const auto& info) { return std::string(info.param.name); });

// The callback cannot return before the stop or release it called has returned, so neither may
// depend on that event's delivery being finished.
TEST(EngineStop, StopAndReleaseFromInsideTheCallback) {
  const std::string folder = fresh_folder();
  {
    Recorder recorder;
    Download download;
    ByteBuffer state;
    bool stopped = false;
    // The handler refers to locals of this block, so the wait for the task's end below must come
    // before they go out of scope. The flag keeps later data events from stopping again after a
    // stop that worked.
    recorder.on_event = [&](const RecordedEvent& e) {
      if (e.code == ENGINE_EVENT_DATA_RECEIVED && !stopped) stopped = download_stop_keep_state(download, state, 2);
    };
    ASSERT_TRUE(download_start(download, test_params(http_url("one.mp4", "rate=300000"), folder + "a.tmp", 3)));
    const int handle = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(handle));
    EXPECT_TRUE(stopped);
    // The state taken in the middle of an event must still be readable as a whole.
    EXPECT_TRUE(read_resume_state(state).has_value());
    check_event_contract(recorder.events_of(handle), {false, -1, 0});
  }
  {
    Recorder recorder;
    Download download;
    // Runs for each segment begun, so with three connections it may release a download that
    // already holds no task.
    recorder.on_event = [&](const RecordedEvent& e) {
      if (e.code == ENGINE_EVENT_SEGMENT_BEGUN) download_release(download);
    };
    ASSERT_TRUE(download_start(download, test_params(http_url("one.mp4", "rate=300000"), folder + "b.tmp", 3)));
    const int handle = download_task_handle(download);
    ASSERT_TRUE(recorder.wait_ended(handle));
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE);
    check_event_contract(recorder.events_of(handle), {false, -1, 0});
  }
}

TEST(EngineStop, AWorkerThatDoesNotEndInTimeIsCutOff) {
  Recorder recorder;
  TaskParam params = test_params(once(http_url("one.mp4", "stall=5000x1@30000")), fresh_folder() + "c.tmp", 1);
  // Longer than the stall of 5000, so that the receive timeout cannot free the worker first and
  // only the stop can end it.
  params.receive_timeout_ms = 20000;
  params.stop_wait_ms = 200;
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int handle = download_task_handle(download);
  // Once the first bytes are in, the worker soon waits on the silent connection.
  for (int waited = 0; download_bytes_present(download) == 0 && waited < 5000; waited += 10)
    std::this_thread::sleep_for(10ms);
  // Leaves the worker time to take in what comes before the stall and to block in its next read.
  std::this_thread::sleep_for(300ms);
  const auto before = std::chrono::steady_clock::now();
  ByteBuffer state;
  ASSERT_TRUE(download_stop_keep_state(download, state, 2));
  const auto waited = std::chrono::steady_clock::now() - before;
  EXPECT_LT(waited, 2s);  // bounded by the stop wait, not by the stalled connection
  ASSERT_TRUE(recorder.wait_ended(handle, 10000));
  const std::vector<RecordedEvent> events = recorder.events_of(handle);
  check_event_contract(events, {false, -1, 1});
  // The worker that was cut off is reported as failed, although the stop itself succeeded and gave
  // a state.
  EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), 1);
  int64_t received = 0;
  for (const RecordedEvent& e : events)
    if (e.code == ENGINE_EVENT_DATA_RECEIVED) received += e.value;
  EXPECT_EQ(events.back().value, received);  // bytes present, none after the cut
  EXPECT_GT(received, 0);
  // The connection falls silent at 30000 bytes, so more than that cannot have arrived.
  EXPECT_LE(received, 30000);
}

// Servers that dawdle, each step within the receive time-out: a TLS port that never
// answers (reached by a redirect), a head or a body trickled a byte at a time. The first
// attempt is left within the pace bounds and the next one gets the file; before, each
// held its worker for as long as the server went on.
struct DawdleCase {
  const char* name;
  std::string url;
  bool https = false;
  bool body_began = false;  // the first attempt had its reply: its worker connects again
};

void PrintTo(const DawdleCase& c, std::ostream* out) { *out << c.url; }

class Dawdling : public ::testing::TestWithParam<DawdleCase> {};

TEST_P(Dawdling, AttemptIsLeftAndRetried) {
  const DawdleCase& c = GetParam();
  if (c.https && !EngineTestEnvironment::certificate_trusted())
    GTEST_FAIL() << "the test certificate could not be added to the trusted roots";
  Recorder recorder;
  const std::string local = fresh_folder() + "v.mp4.tmp";
  Download download;
  ASSERT_TRUE(download_start(download, test_params(once(c.url), local, 1)));
  const int handle = download_task_handle(download);
  // Far beyond the bounds (9 s at the most with these time-outs), far below the server's
  // dawdling (two minutes).
  ASSERT_TRUE(recorder.wait_ended(handle, 60000)) << "the worker is still held";
  const ByteBuffer source = source_file("one.mp4");
  EXPECT_TRUE(read_file(local) == source);
  const std::vector<RecordedEvent> events = recorder.events_of(handle);
  check_event_contract(events, {true, static_cast<int64_t>(source.size()), 1});
  if (c.body_began) { EXPECT_GT(count_code(events, ENGINE_EVENT_SEGMENT_BEGUN), 1); }
}

INSTANTIATE_TEST_SUITE_P(
    Engine, Dawdling,
    ::testing::Values(DawdleCase{"silent_tls_after_a_redirect", http_url("one.mp4", "silenttls=1")},
                      DawdleCase{"trickled_head", http_url("one.mp4", "tricklehead=1000x1")},
                      DawdleCase{"trickled_head_https", https_url("one.mp4", "tricklehead=1000x1"), true},
                      DawdleCase{"trickled_body", http_url("one.mp4", "tricklebody=500x1@30000"), false, true},
                      DawdleCase{"trickled_body_https", https_url("one.mp4", "tricklebody=500x1@30000"), true, true}),
    [](const auto& info) { return std::string(info.param.name); });

int threads_of_this_process() {
  const ScopedHandle snapshot(CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0));
  THREADENTRY32 entry{};
  entry.dwSize = sizeof(entry);
  int count = 0;
  for (BOOL more = Thread32First(snapshot.get(), &entry); more; more = Thread32Next(snapshot.get(), &entry))
    count += entry.th32OwnerProcessID == GetCurrentProcessId();
  return count;
}

// A server that never answers nor closes keeps every HTTPS call that a worker leaves at
// its deadline, and the call's thread with it: one attempt after another must not pile
// them up without end. Sixty attempts, every one to the silent port, leave a few dozen
// behind at the most.
TEST(EngineDawdling, CallsLeftBehindStayFew) {
  download_engine_init(20480, 10, 60);
  Recorder recorder;
  TaskParam params = test_params(http_url("one.mp4", "silenttls=1000&key=left-behind"), fresh_folder() + "v.tmp");
  params.receive_timeout_ms = 100;
  const int before = threads_of_this_process();
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int handle = download_task_handle(download);
  int most = before;
  while (!recorder.wait_ended(handle, 100)) most = std::max(most, threads_of_this_process());
  download_engine_init(20480, 100, 3);
  EXPECT_EQ(count_code(recorder.events_of(handle), ENGINE_EVENT_WORKER_FAILED), 1);
  // Thirty-two left behind, the task's two threads and a call under way.
  EXPECT_LE(most - before, 36) << "threads when the task began: " << before;
}

TEST(EngineLimit, SpeedLimitHoldsForTheWholeTask) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.tmp";
  TaskParam params = test_params(http_url("one.mp4"), local, 3);
  params.speed_limit = 350000;
  Download download;
  ASSERT_TRUE(download_start(download, params));
  const int handle = download_task_handle(download);
  const auto started = std::chrono::steady_clock::now();
  // Bytes since the last query add up to the bytes present, whenever they are asked.
  int64_t summed = 0;
  while (!recorder.wait_ended(handle, 200)) {
    const int32_t before = download_bytes_present(download);
    summed += download_bytes_since_last(download);
    const int32_t after = download_bytes_present(download);
    EXPECT_LE(before, summed);
    EXPECT_LE(summed, after);
  }
  EXPECT_GT(summed, 0);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const double rate = static_cast<double>(source_file("one.mp4").size()) / seconds;
  EXPECT_NEAR(rate, params.speed_limit, params.speed_limit * 0.10) << seconds << " s";
  EXPECT_TRUE(read_file(local) == source_file("one.mp4"));
}
// A file of the local file system, as another program meets it.
bool replace_file(const std::string& from, const std::string& to) {
  return MoveFileExW(to_wide(from).c_str(), to_wide(to).c_str(), MOVEFILE_REPLACE_EXISTING) != 0;
}

bool opens_alone(const std::string& path) {
  return static_cast<bool>(ScopedHandle(CreateFileW(to_wide(path).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                                    OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr)));
}

// Starts the task, waits for its first data and stops it keeping its state.
ByteBuffer stopped_state(Recorder& recorder, const TaskParam& params) {
  Download download;
  if (!download_start(download, params)) return ADD_FAILURE() << "not started", ByteBuffer{};
  const int handle = download_task_handle(download);
  recorder.wait_for([&](const RecordedEvent& e) { return e.handle == handle && e.code == ENGINE_EVENT_DATA_RECEIVED; });
  ByteBuffer state;
  EXPECT_TRUE(download_stop_keep_state(download, state, 2));
  EXPECT_TRUE(recorder.wait_ended(handle));
  return state;
}

// A stream of unknown size has no range to go on from: its resume fetches it again from 0
// into the same file, which ends as the stream does.
TEST(EngineResume, PausedStreamOfUnknownSizeGoesOnFromTheStart) {
  Recorder recorder;
  const std::string local = fresh_folder() + "v.mp4.tmp";
  const TaskParam params = test_params(http_url("one.mp4", "rate=300000&norange=1&nolength=1"), local, 1);
  const ByteBuffer state = stopped_state(recorder, params);
  Download download;
  ASSERT_TRUE(download_resume(download, params, state));
  const int handle = download_task_handle(download);
  ASSERT_TRUE(recorder.wait_ended(handle));
  const ByteBuffer source = source_file("one.mp4");
  check_event_contract(recorder.events_of(handle), {true, static_cast<int64_t>(source.size()), 1});
  EXPECT_TRUE(read_file(local) == source);
}

// While a task runs its local file is its own: nobody deletes, replaces or renames it, and
// no second task writes it, neither a resume of the same state nor a start on the same file
// under another spelling of its name. Once the task stops, even with a worker cut off, the
// file is closed.
TEST(EngineLocalFile, ARunningTaskHoldsItsFileAloneUntilItStops) {
  struct Case { const char* name; const char* query; int stop_wait_ms; };
  const Case cases[] = {{"stopped", "rate=200000", 1000}, {"worker_cut_off", "rate=200000&stall=8000x3@30000", 200}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    const std::string folder = fresh_folder();
    const std::string local = folder + "v.mp4.tmp";
    TaskParam params = test_params(once(http_url("one.mp4", c.query)), local, 1);
    params.receive_timeout_ms = 20000;
    params.stop_wait_ms = c.stop_wait_ms;
    const ByteBuffer state = stopped_state(recorder, params);
    Download running;
    ASSERT_TRUE(download_resume(running, params, state));
    const int handle = download_task_handle(running);
    ASSERT_TRUE(recorder.wait_for([&](const RecordedEvent& e) { return e.handle == handle && e.code == ENGINE_EVENT_DATA_RECEIVED; }));

    write_file(folder + "other", std::string_view("another file"));
    EXPECT_FALSE(delete_file(local));
    EXPECT_FALSE(replace_file(folder + "other", local));
    EXPECT_FALSE(replace_file(local, folder + "moved"));
    Download twin;
    EXPECT_FALSE(download_resume(twin, params, state)) << "a second task resumed on the file";
    for (const std::string& spelling : {local, folder + "V.MP4.TMP", folder + ".\\v.mp4.tmp", folder + "x\\..\\v.mp4.tmp"}) {
      Download other;
      EXPECT_FALSE(download_start(other, test_params(http_url("one.mp4"), spelling))) << spelling;
      EXPECT_EQ(download_task_handle(other), NO_TASK_HANDLE);
    }
    EXPECT_TRUE(file_exists(local));

    if (c.stop_wait_ms < 1000) std::this_thread::sleep_for(2500ms);  // the worker now waits on a stall
    ByteBuffer paused;
    ASSERT_TRUE(download_stop_keep_state(running, paused, 2));
    EXPECT_TRUE(opens_alone(local)) << "a handle of the stopped task is still open";
    EXPECT_TRUE(replace_file(local, folder + "moved"));
    EXPECT_TRUE(delete_file(folder + "moved"));
    ASSERT_TRUE(recorder.wait_ended(handle));
    EXPECT_EQ(count_code(recorder.events_of(handle), ENGINE_EVENT_WORKER_FAILED), c.stop_wait_ms < 1000 ? 1 : 0);
  }
}

// A name the engine picks for a file that exists is never one another task holds, even
// before that task has made its file.
TEST(EngineLocalFile, AFreeNameIsNeverOneAnotherTaskHolds) {
  Recorder recorder;
  const std::string folder = fresh_folder();
  write_file(folder + "v.mp4.tmp", std::string_view("older file"));
  // The holder's first answer fails, and its next attempt comes two seconds later.
  download_engine_init(20480, 2000, 3);
  Download holder;
  const bool held = download_start(holder, test_params(once(http_url("four.mp4", "fail=503x1")), folder + "v(1).mp4.tmp"));
  download_engine_init(20480, 100, 3);
  ASSERT_TRUE(held);
  const int holder_handle = download_task_handle(holder);
  Download picker;
  ASSERT_TRUE(download_start(picker, test_params(http_url("one.mp4"), folder + "v.mp4.tmp")));
  const int picker_handle = download_task_handle(picker);
  ASSERT_TRUE(recorder.wait_ended(picker_handle));
  ASSERT_TRUE(recorder.wait_ended(holder_handle));
  EXPECT_TRUE(read_file(folder + "v(1).mp4.tmp") == source_file("four.mp4")) << "the holder's own file";
  EXPECT_TRUE(read_file(folder + "v(2).mp4.tmp") == source_file("one.mp4")) << "the name picked";
  EXPECT_EQ(to_text(read_file(folder + "v.mp4.tmp")), "older file");
}

// A resume state is taken only for the address and the file its task's parameters name;
// the file of a task that the engine renamed is not the one its parameters name either.
// The same file under another spelling is the task's own.
TEST(EngineResume, AStateIsTakenOnlyForItsOwnAddressAndFile) {
  Recorder recorder;
  const std::string folder = fresh_folder();
  const std::string url = once(http_url("one.mp4", "rate=300000"));
  const TaskParam own = test_params(url, folder + "v.mp4.tmp");
  const ByteBuffer state = stopped_state(recorder, own);
  write_file(folder + "r.mp4.tmp", std::string_view("older file"));
  const TaskParam renamed = test_params(url, folder + "r.mp4.tmp");
  const ByteBuffer renamed_state = stopped_state(recorder, renamed);
  ASSERT_TRUE(file_exists(folder + "r(1).mp4.tmp"));
  const ByteBuffer kept = read_file(folder + "v.mp4.tmp"), renamed_kept = read_file(folder + "r(1).mp4.tmp");

  struct Refused { const char* name; TaskParam params; const ByteBuffer* state; };
  const Refused cases[] = {
      {"another_address", test_params(once(http_url("four.mp4")), folder + "v.mp4.tmp"), &state},
      {"another_file", test_params(url, folder + "w.mp4.tmp"), &state},
      {"the_file_the_engine_renamed", renamed, &renamed_state},
  };
  for (const Refused& c : cases) {
    Download download;
    EXPECT_FALSE(download_resume(download, c.params, *c.state)) << c.name;
    EXPECT_EQ(download_task_handle(download), NO_TASK_HANDLE) << c.name;
  }
  EXPECT_TRUE(read_file(folder + "v.mp4.tmp") == kept);
  EXPECT_TRUE(read_file(folder + "r(1).mp4.tmp") == renamed_kept);
  EXPECT_FALSE(file_exists(folder + "w.mp4.tmp"));

  TaskParam spelled = own;
  spelled.local_file = folder + "V.MP4.TMP";
  Download download;
  ASSERT_TRUE(download_resume(download, spelled, state));
  ASSERT_TRUE(recorder.wait_ended(download_task_handle(download)));
  EXPECT_TRUE(read_file(folder + "v.mp4.tmp") == source_file("one.mp4"));
}

bool make_sparse_file(const std::string& path, int64_t size) {
  const ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER end;
  end.QuadPart = size;
  return file && SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) && SetEndOfFile(file.get());
}

ByteBuffer read_at(const std::string& path, int64_t offset, std::size_t size) {
  const ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr));
  LARGE_INTEGER at;
  at.QuadPart = offset;
  ByteBuffer bytes(size);
  DWORD got = 0;
  if (!file || !SetFilePointerEx(file.get(), at, nullptr, FILE_BEGIN) ||
      !ReadFile(file.get(), bytes.data(), static_cast<DWORD>(size), &got, nullptr))
    return {};
  bytes.resize(got);
  return bytes;
}

// A file over 2 GiB resumed with 2.5 GiB present in a sparse local file, from a server that
// claims that size and serves only the ranges asked for. The events' sizes are clamped to
// int32, so both the size and the bytes present read 2,147,483,647: only a task with every
// byte may end with the value its size event gave.
TEST(EngineCompletion, AFileOver2GiBIsCompleteOnlyWithEveryByte) {
  constexpr int64_t KEPT = int64_t{5} << 29;
  struct Case { const char* name; int64_t missing; const char* query; bool completes; };
  const Case cases[] = {{"every_byte", 100000, "", true}, {"stopped_short", 1 << 20, "&rate=50000", false}};
  const ByteBuffer source = source_file("one.mp4");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Recorder recorder;
    const std::string local = fresh_folder() + "big.tmp";
    ASSERT_TRUE(make_sparse_file(local, KEPT));
    const int64_t total = KEPT + c.missing;
    const std::string url = once(http_url("one.mp4", "claimsize=" + std::to_string(total) + c.query));
    ResumeState saved;
    saved.source_url = url;
    saved.local_file = local;
    saved.total = total;
    saved.kept = KEPT;
    saved.pending = {Segment{KEPT, KEPT, total}};
    const ByteBuffer state = write_resume_state(saved);
    Download download;
    ASSERT_TRUE(download_resume(download, test_params(url, local), state));
    const int handle = download_task_handle(download);
    if (!c.completes) {
      ASSERT_TRUE(recorder.wait_for([&](const RecordedEvent& e) { return e.handle == handle && e.code == ENGINE_EVENT_DATA_RECEIVED; }));
      ByteBuffer paused;
      ASSERT_TRUE(download_stop_keep_state(download, paused, 2));
    }
    ASSERT_TRUE(recorder.wait_ended(handle));
    const std::vector<RecordedEvent> events = recorder.events_of(handle);
    ASSERT_EQ(count_code(events, ENGINE_EVENT_SIZE_KNOWN), 1);
    const int size = std::find_if(events.begin(), events.end(), [](const RecordedEvent& e) { return e.code == ENGINE_EVENT_SIZE_KNOWN; })->value;
    EXPECT_EQ(size, INT32_MAX);
    EXPECT_EQ(events.back().value == size, c.completes) << "ended with " << events.back().value;
    if (c.completes) {
      ByteBuffer expected;
      for (int64_t at = KEPT; at < total; ++at) expected.push_back(source[static_cast<std::size_t>(at % static_cast<int64_t>(source.size()))]);
      EXPECT_TRUE(read_at(local, KEPT, static_cast<std::size_t>(c.missing)) == expected);
    }
    delete_file(local);
  }
}
}  // namespace
