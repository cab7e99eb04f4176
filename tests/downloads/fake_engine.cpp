/*
 * Keeps an in-memory table of started tasks and implements the engine's functions on top of it. A
 * start or resume enters the task under a new handle and stores that handle in the Download; later
 * calls find the entry through live_task, which treats stopped, released and ended tasks as
 * absent. Entries stay until reset, so a test can still deliver late events of a stopped task.
 */
#include "tests/downloads/fake_engine.h"

#include <windows.h>

#include <atomic>
#include <memory>
#include <thread>
#include <utility>

struct DownloadAccess {
  static int32_t& handle(Download& download) { return download.handle_; }
};

namespace fake_engine {
namespace {
int next_handle = 100;

fake_engine::StartedTask* live_task(Download& download) {
  const auto found = tasks().find(DownloadAccess::handle(download));
  if (found == tasks().end() || !found->second.live) return nullptr;
  return &found->second;
}

bool begin(Download& download, const TaskParam& params, bool resumed) {
  // A refusal uses up no handle and leaves the Download as it was; so does starting on one that
  // still holds a live task.
  if (live_task(download) || params.source_url.rfind(REFUSED_SCHEME, 0) == 0) return false;
  const int handle = next_handle++;
  tasks()[handle] = StartedTask{params, resumed};
  DownloadAccess::handle(download) = handle;
  return true;
}
}  // namespace

std::map<int, StartedTask>& tasks() {
  static std::map<int, StartedTask> all;
  return all;
}

std::vector<int>& released() {
  static std::vector<int> handles;
  return handles;
}

void reset() {
  tasks().clear();
  released().clear();
  next_handle = 100;
}

int deliver(int handle, int event, int value, int extra, int worker) {
  const TaskParam params = tasks().at(handle).params;
  std::atomic<bool> done{false};
  int answer = -1;
  std::thread engine_thread([&] {
    answer = params.event_callback(event, worker, value, extra, handle);
    done = true;
  });
  // A callback that sends a message to a window of this thread returns only once it is served
  // here. The 5 ms limit below lets the loop notice done when no message arrives.
  while (!done) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT | QS_SENDMESSAGE);
  }
  engine_thread.join();
  if (event == ENGINE_EVENT_TASK_ENDED) tasks().at(handle).live = false;
  return answer;
}

bool deliver_without_serving(int handle, int event, int value, int timeout_ms, int& answer) {
  const TaskParam params = tasks().at(handle).params;
  // Held by shared pointers because the detached thread may still write them after a timeout has
  // ended this call.
  auto result = std::make_shared<std::atomic<int>>(-1);
  auto done = std::make_shared<std::atomic<bool>>(false);
  std::thread([=] {
    *result = params.event_callback(event, 1, value, 0, handle);
    *done = true;
  }).detach();
  for (int waited = 0; waited < timeout_ms && !*done; waited += 5) Sleep(5);
  answer = *result;
  return *done;
}

}  // namespace fake_engine

// The source gives up its handle, so its destructor releases nothing.
Download::Download(Download&& other) noexcept : handle_(std::exchange(other.handle_, NO_TASK_HANDLE)) {}
Download& Download::operator=(Download&& other) noexcept {
  if (this != &other) {
    // The task held so far is released before its handle is overwritten.
    download_release(*this);
    handle_ = std::exchange(other.handle_, NO_TASK_HANDLE);
  }
  return *this;
}
Download::~Download() { download_release(*this); }

bool download_engine_init(int32_t, int32_t, int32_t) { return true; }

bool download_start(Download& download, const TaskParam& params) { return fake_engine::begin(download, params, false); }

bool download_stop_keep_state(Download& download, ByteBuffer& state, int32_t) {
  fake_engine::StartedTask* task = fake_engine::live_task(download);
  if (!task) return false;
  task->live = false;
  // The text is never empty, which download_resume demands of a state.
  const std::string kept = "state of " + std::to_string(DownloadAccess::handle(download));
  state.assign(kept.begin(), kept.end());
  DownloadAccess::handle(download) = NO_TASK_HANDLE;
  return true;
}

bool download_resume(Download& download, const TaskParam& params, const ByteBuffer& state) {
  return !state.empty() && fake_engine::begin(download, params, true);
}

int32_t download_bytes_since_last(Download& download) {
  fake_engine::StartedTask* task = fake_engine::live_task(download);
  // Reading sets the count back to 0, so a second call in a row gives 0.
  return task ? std::exchange(task->bytes_since_last, 0) : 0;
}

int32_t download_bytes_present(Download& download) {
  fake_engine::StartedTask* task = fake_engine::live_task(download);
  return task ? task->bytes_present : 0;
}

int32_t download_task_handle(Download& download) {
  return fake_engine::live_task(download) ? DownloadAccess::handle(download) : NO_TASK_HANDLE;
}

void download_release(Download& download) {
  // Only a live task is recorded, so a second release or one after the task's end adds nothing to
  // released().
  if (fake_engine::StartedTask* task = fake_engine::live_task(download)) {
    task->live = false;
    fake_engine::released().push_back(DownloadAccess::handle(download));
  }
  DownloadAccess::handle(download) = NO_TASK_HANDLE;
}
