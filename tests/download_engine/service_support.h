#pragma once
// What the engine tests share: the fake service's addresses (from the environment set
// by tests/fake_service/run_with_service.py), a recording event callback, and checks.
#include <gtest/gtest.h>

#include <windows.h>

#include <condition_variable>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "platform/download_engine.h"

// "http://127.0.0.1:port", the plain HTTP server.
std::string http_base();
std::string http_url(const std::string& file, const std::string& query = "");
std::string https_url(const std::string& file, const std::string& query = "");
std::string ftp_url(const std::string& file);
// An HTTP(S) address made unique to this call, so that the faults scripted for the first
// K requests of an address happen again when a test is repeated. FTP addresses unchanged.
std::string once(const std::string& url);
// An FTP address of the file whose data channel the fake FTP server scripts (script as
// "drop=BYTESxK" or "stall=MSxK@AT"), made unique to this call as once() does.
std::string ftp_fault_url(const std::string& script, const std::string& file);
// The file as the fake service serves it once it has changed (change=N).
ByteBuffer changed_version(const ByteBuffer& source);
std::string ftp_user();
std::string ftp_password();
// The served file itself, read from the service's folder.
ByteBuffer source_file(const std::string& name);
// A new empty folder for one test's local files, ending in "\".
std::string fresh_folder();
// Adds the service's HTTPS certificate to the user's trusted roots.
bool trust_test_certificate();

struct RecordedEvent {
  int code, worker, value, extra, handle;
  DWORD thread;
};

// Records every event of every task; one recorder is current at a time.
class Recorder {
 public:
  Recorder();
  ~Recorder();
  static int callback(int event, int worker, int value, int extra, int handle);

  // Waits until ENGINE_EVENT_TASK_ENDED of handle has been recorded.
  bool wait_ended(int handle, int timeout_ms = 60000);
  // Waits until some event matches.
  bool wait_for(const std::function<bool(const RecordedEvent&)>& match, int timeout_ms = 60000);
  std::vector<RecordedEvent> events_of(int handle);

  int file_exists_answer = FILE_EXISTS_PICK_FREE_NAME;
  // Runs inside the callback, on the engine's thread, after the event is recorded.
  std::function<void(const RecordedEvent&)> on_event;

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<RecordedEvent> events_;
};

// The engine as its tests run it, set once before any test: a short wait between attempts
// and three attempts keep the fault cases quick; the service's HTTPS certificate trusted.
// A test program registers it with ::testing::AddGlobalTestEnvironment.
class EngineTestEnvironment : public ::testing::Environment {
 public:
  void SetUp() override;
  // Whether the certificate could be added to the trusted roots.
  static bool certificate_trusted() { return certificate_trusted_; }

 private:
  static inline bool certificate_trusted_ = false;
};

TaskParam test_params(const std::string& url, const std::string& local_file, int connections = 1);
// Polls until the object holds no task (the engine empties it right after TASK_ENDED).
bool wait_holds_none(Download& download, int timeout_ms = 5000);

struct ContractExpectation {
  bool completed = true;       // the task ended by itself with every byte
  int64_t total = -1;          // the size ENGINE_EVENT_SIZE_KNOWN must give, -1: not checked
  int workers = 0;             // exact number of workers started, 0: not checked
  int64_t kept = 0;            // bytes present before the task began (a resume)
  bool fetched_again = false;  // the task may start over from 0: more data than the size
};
// Checks one engine task's events against the engine's event contract (gtest failures).
void check_event_contract(const std::vector<RecordedEvent>& events, const ContractExpectation& expected);
int count_code(const std::vector<RecordedEvent>& events, int code);
