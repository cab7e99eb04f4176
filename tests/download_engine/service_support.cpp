#include "tests/download_engine/service_support.h"

#include <wincrypt.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <map>
#include <thread>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/text.h"

namespace {
std::string environment(const char* name) {
  wchar_t buffer[1024];
  const DWORD size = GetEnvironmentVariableW(to_wide(name).c_str(), buffer, 1024);
  // On success the call returns the length without the terminator, but the size needed when the
  // buffer is too small, so 1024 or more is treated like an unset variable.
  return size > 0 && size < 1024 ? to_gbk(std::wstring(buffer, size)) : std::string();
}

std::string with_query(const std::string& query) { return query.empty() ? "" : "?" + query; }

Recorder* current_recorder = nullptr;
}  // namespace

std::string http_base() { return "http://127.0.0.1:" + environment("QS_HTTP_PORT"); }

std::string http_url(const std::string& file, const std::string& query) {
  return http_base() + "/files/" + file + with_query(query);
}

std::string https_url(const std::string& file, const std::string& query) {
  return "https://127.0.0.1:" + environment("QS_HTTPS_PORT") + "/files/" + file + with_query(query);
}

std::string ftp_url(const std::string& file) { return "ftp://127.0.0.1:" + environment("QS_FTP_PORT") + "/" + file; }
std::string once(const std::string& url) {
  static std::atomic<int> counter{0};
  if (url.rfind("http", 0) != 0) return url;
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // The tick count separates runs of the program and the counter separates calls within one run,
  // even two that read the same tick.
  const std::string run = "run=" + std::to_string(now.QuadPart) + "-" + std::to_string(++counter);
  return url + (url.find('?') == std::string::npos ? "?" : "&") + run;
}

std::string ftp_fault_url(const std::string& script, const std::string& file) {
  static std::atomic<int> counter{0};
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  // For script drop=1000x1 and file a.bin the first call gives the path
  // faults/drop=1000x1,key=TICKS-1/a.bin.
  return ftp_url("faults/" + script + ",key=" + std::to_string(now.QuadPart) + "-" + std::to_string(++counter) + "/" + file);
}

// Kept in step with CHANGED_XOR in tests/fake_service/fake_service.py.
ByteBuffer changed_version(const ByteBuffer& source) {
  ByteBuffer changed = source;
  // XOR with a nonzero constant alters each byte and keeps the length, so the new version differs
  // from the old one at every position.
  for (unsigned char& byte : changed) byte ^= 0x5A;
  return changed;
}

std::string ftp_user() { return environment("QS_FTP_USER"); }
std::string ftp_password() { return environment("QS_FTP_PASSWORD"); }

ByteBuffer source_file(const std::string& name) { return read_file(environment("QS_FILES_DIR") + "\\" + name); }

std::string fresh_folder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  LARGE_INTEGER now;
  QueryPerformanceCounter(&now);
  const std::string folder = to_gbk(temp) + "qs-engine-" + std::to_string(now.QuadPart) + "-" +
                             std::to_string(++counter) + "-下载";
  create_directory(folder);
  return folder + "\\";
}

bool trust_test_certificate() {
  const ByteBuffer der = read_file(environment("QS_TEST_CERT"));
  return !der.empty() &&
         CertAddEncodedCertificateToSystemStoreW(L"ROOT", der.data(), static_cast<DWORD>(der.size()));
}

// A task's last events (its end above all) can come on the engine's threads after the test
// that stopped it has returned and its recorder has gone: the recorder is taken under the
// guard, and a recorder is destroyed only once no callback is still using it. Read bare, a
// late event could write into the freed recorder of a test that had ended.
namespace {
// Never destroyed: a task still ending may call back while the test process exits.
struct RecorderGuard {
  std::mutex mutex;
  std::condition_variable released;
  // Counts the RecorderUse objects that hold a recorder, whichever recorder it is; a recorder's
  // destructor can finish only at 0.
  int callbacks_using_recorder = 0;
};
RecorderGuard& recorder_guard() {
  static RecorderGuard* const guard = new RecorderGuard;
  return *guard;
}

class RecorderUse {
 public:
  // Looking up the recorder and counting its use happen under one lock, so a destructor sees
  // either the raised count or a callback that will not find it.
  RecorderUse() {
    const std::lock_guard lock(recorder_guard().mutex);
    recorder_ = current_recorder;
    if (recorder_) ++recorder_guard().callbacks_using_recorder;
  }
  ~RecorderUse() {
    if (!recorder_) return;
    {
      const std::lock_guard lock(recorder_guard().mutex);
      --recorder_guard().callbacks_using_recorder;
    }
    recorder_guard().released.notify_all();
  }
  RecorderUse(const RecorderUse&) = delete;
  RecorderUse& operator=(const RecorderUse&) = delete;
  Recorder* get() const { return recorder_; }

 private:
  Recorder* recorder_ = nullptr;
};
}  // namespace

Recorder::Recorder() {
  const std::lock_guard lock(recorder_guard().mutex);
  current_recorder = this;
}

Recorder::~Recorder() {
  std::unique_lock lock(recorder_guard().mutex);
  // Clearing the pointer first keeps later callbacks from finding this recorder; a newer recorder
  // that has taken over is left in place.
  if (current_recorder == this) current_recorder = nullptr;
  // The wait gives up the mutex so that running callbacks can lower the count. Destroying a
  // recorder from its own on_event would wait forever, since that callback is counted.
  recorder_guard().released.wait(lock, [] { return recorder_guard().callbacks_using_recorder == 0; });
}

int Recorder::callback(int event, int worker, int value, int extra, int handle) {
  const RecorderUse use;
  Recorder* self = use.get();
  if (!self) return FILE_EXISTS_GIVE_UP;
  const RecordedEvent recorded{event, worker, value, extra, handle, GetCurrentThreadId()};
  {
    std::lock_guard lock(self->mutex_);
    self->events_.push_back(recorded);
  }
  // mutex_ is free by now, so the handler may call events_of, which locks it again.
  if (self->on_event) self->on_event(recorded);
  self->changed_.notify_all();
  // Read after on_event, so the handler can still choose the answer to this very question.
  return event == ENGINE_EVENT_FILE_EXISTS ? self->file_exists_answer : 0;
}

// Events recorded before the call count too, as each check scans the whole list. match runs with
// mutex_ held and must not call this recorder's locking methods.
bool Recorder::wait_for(const std::function<bool(const RecordedEvent&)>& match, int timeout_ms) {
  std::unique_lock lock(mutex_);
  return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                           [&] { return std::any_of(events_.begin(), events_.end(), match); });
}

bool Recorder::wait_ended(int handle, int timeout_ms) {
  return wait_for([handle](const RecordedEvent& e) { return e.handle == handle && e.code == ENGINE_EVENT_TASK_ENDED; },
                  timeout_ms);
}

std::vector<RecordedEvent> Recorder::events_of(int handle) {
  std::lock_guard lock(mutex_);
  std::vector<RecordedEvent> out;
  std::copy_if(events_.begin(), events_.end(), std::back_inserter(out),
               [handle](const RecordedEvent& e) { return e.handle == handle; });
  return out;
}

void EngineTestEnvironment::SetUp() {
  download_engine_init(20480, 100, 3);
  certificate_trusted_ = trust_test_certificate();
}

TaskParam test_params(const std::string& url, const std::string& local_file, int connections) {
  TaskParam params;
  params.task_flags = TASK_FLAG_DOWNLOAD;
  params.source_url = url;
  params.local_file = local_file;
  params.connection_count = connections;
  params.receive_timeout_ms = 3000;
  params.connect_timeout_ms = 3000;
  params.event_callback = Recorder::callback;
  return params;
}

bool wait_holds_none(Download& download, int timeout_ms) {
  // Time is counted in nominal 10 ms sleeps, so 5000 allows 500 checks and may last longer; a
  // timeout of 0 returns false without checking.
  for (int waited = 0; waited < timeout_ms; waited += 10) {
    if (download_task_handle(download) == NO_TASK_HANDLE) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return false;
}

int count_code(const std::vector<RecordedEvent>& events, int code) {
  return static_cast<int>(std::count_if(events.begin(), events.end(), [code](const RecordedEvent& e) { return e.code == code; }));
}

// Expects the events of a single task in recorded order, since it requires exactly one end event
// and takes the last entry as that end.
void check_event_contract(const std::vector<RecordedEvent>& events, const ContractExpectation& expected) {
  ASSERT_FALSE(events.empty());
  const RecordedEvent& last = events.back();
  EXPECT_EQ(last.code, ENGINE_EVENT_TASK_ENDED);
  EXPECT_EQ(last.worker, 0);
  EXPECT_EQ(count_code(events, ENGINE_EVENT_TASK_ENDED), 1);
  EXPECT_LE(count_code(events, ENGINE_EVENT_SIZE_KNOWN), 1);
  if (expected.completed) {
    EXPECT_EQ(count_code(events, ENGINE_EVENT_SIZE_KNOWN), 1);
    EXPECT_EQ(count_code(events, ENGINE_EVENT_WORKER_FAILED), 0);
  }
  if (expected.total >= 0) {
    for (const RecordedEvent& e : events)
      if (e.code == ENGINE_EVENT_SIZE_KNOWN) { EXPECT_EQ(e.value, expected.total); }
    if (expected.completed) { EXPECT_EQ(last.value, expected.total); }
  }
  // Everything but ENGINE_EVENT_FILE_EXISTS comes from one manager thread, not ours.
  const DWORD manager = last.thread;
  EXPECT_NE(manager, GetCurrentThreadId());
  bool data_seen = false;
  int64_t data_bytes = 0;
  std::map<int, int> started, ended;
  for (const RecordedEvent& e : events) {
    if (e.code == ENGINE_EVENT_FILE_EXISTS) {
      EXPECT_FALSE(data_seen) << "file-exists question after data";
      EXPECT_NE(e.thread, manager);
      continue;
    }
    EXPECT_EQ(e.thread, manager) << "event " << e.code;
    if (e.code == ENGINE_EVENT_DATA_RECEIVED) data_seen = true, data_bytes += e.value;
    if (e.code == ENGINE_EVENT_WORKER_STARTED) ++started[e.worker];
    if (e.code == ENGINE_EVENT_WORKER_ENDED || e.code == ENGINE_EVENT_WORKER_FAILED) {
      // Indexing adds a 0 entry for a worker that never started, so this check fails and so does
      // the comparison of the two maps below.
      EXPECT_EQ(started[e.worker], 1) << "worker " << e.worker << " ended before it started";
      ++ended[e.worker];
    }
  }
  EXPECT_EQ(started, ended) << "every worker started ends exactly once";
  for (const auto& [worker, times] : started) EXPECT_EQ(times, 1) << "worker " << worker;
  if (expected.workers > 0) { EXPECT_EQ(static_cast<int>(started.size()), expected.workers); }
  if (expected.completed && expected.total >= 0) {
    // With total 1000 and kept 400 a resumed task must bring exactly 600 bytes, or at least 600 if
    // it may start over.
    if (expected.fetched_again) {
      EXPECT_GE(data_bytes, expected.total - expected.kept);
    } else {
      EXPECT_EQ(data_bytes, expected.total - expected.kept);
    }
  }
}
