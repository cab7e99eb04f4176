// The engine's operations: the registry of running tasks by handle, and the Download
// objects that hold them.
#include <map>
#include <memory>
#include <mutex>

#include "platform/download_engine.h"
#include "platform/download_engine/engine_task.h"

struct DownloadAccess {
  static int32_t& handle(Download& download) { return download.handle_; }
};

namespace {
struct Registry {
  std::mutex mutex;
  std::map<int32_t, std::shared_ptr<EngineTask>> tasks;  // from start until TASK_ENDED was delivered
  int32_t next_handle = 1;
  EngineSettings settings;
};

// Never destroyed: manager threads of tasks still ending may use it while the process
// exits.
Registry& registry() {
  static Registry* const instance = new Registry;
  return *instance;
}

void prepare_once() {
  static std::once_flag once;
  std::call_once(once, prepare_transports);
}

// The task the object holds. A task whose last event was delivered is gone from the
// registry, and the object is made to hold none the next time it is looked at.
std::shared_ptr<EngineTask> held_task(Download& download) {
  int32_t& handle = DownloadAccess::handle(download);
  if (handle == NO_TASK_HANDLE) return nullptr;
  const auto found = registry().tasks.find(handle);
  if (found != registry().tasks.end()) return found->second;
  handle = NO_TASK_HANDLE;
  return nullptr;
}

void forget_task(int handle) {
  std::lock_guard lock(registry().mutex);
  registry().tasks.erase(handle);
}

bool fits_resume_state(const std::string& url, const std::string& file) {
  return url.size() + file.size() <= resume_state_text_room(MAX_CONNECTIONS);
}

// The task fetches and writes what its parameters say; a resume state only tells it
// what it had already.
bool start_task(Download& download, const TaskParam& given, std::optional<ResumeState> resume) {
  const std::optional<Url> url = parse_url(given.source_url);
  if (!url) return false;
  TaskParam params = given;
  params.task_flags |= TASK_FLAG_DOWNLOAD;
  std::shared_ptr<EngineTask> task;
  int32_t handle = NO_TASK_HANDLE;
  {
    std::lock_guard lock(registry().mutex);
    if (held_task(download)) return false;
    if (!fits_resume_state(params.source_url, params.local_file)) return false;
    // One task writes a local file: a file another running task holds is refused here,
    // before anything starts.
    std::optional<HeldFile> held = HeldFile::claim(params.local_file);
    if (!held) return false;
    prepare_once();
    handle = registry().next_handle++;
    task = std::make_shared<EngineTask>(handle, params, *url, registry().settings, std::move(resume), std::move(*held));
    registry().tasks[handle] = task;
    DownloadAccess::handle(download) = handle;
  }
  if (task->start(forget_task)) return true;
  // Its threads could not be made: refused as if never begun.
  std::lock_guard lock(registry().mutex);
  registry().tasks.erase(handle);
  DownloadAccess::handle(download) = NO_TASK_HANDLE;
  return false;
}

// Takes the task out of the object; the caller stops it without the registry locked,
// since its manager thread takes that lock when it ends.
std::shared_ptr<EngineTask> detach_task(Download& download) {
  std::lock_guard lock(registry().mutex);
  std::shared_ptr<EngineTask> task = held_task(download);
  DownloadAccess::handle(download) = NO_TASK_HANDLE;
  return task;
}

std::shared_ptr<EngineTask> peek_task(Download& download) {
  std::lock_guard lock(registry().mutex);
  return held_task(download);
}
}  // namespace

Download::Download(Download&& other) noexcept : handle_(std::exchange(other.handle_, NO_TASK_HANDLE)) {}

Download& Download::operator=(Download&& other) noexcept {
  if (this != &other) {
    download_release(*this);
    handle_ = std::exchange(other.handle_, NO_TASK_HANDLE);
  }
  return *this;
}

Download::~Download() { download_release(*this); }

bool download_engine_init(int32_t receive_buffer_bytes, int32_t retry_wait_ms, int32_t attempts) {
  prepare_once();
  std::lock_guard lock(registry().mutex);
  EngineSettings& settings = registry().settings;
  settings.receive_buffer_bytes = receive_buffer_bytes > 0 ? receive_buffer_bytes : 20480;
  settings.retry_wait_ms = retry_wait_ms > 0 ? retry_wait_ms : 5000;
  settings.attempts = attempts > 0 ? attempts : 999;
  return true;
}

bool download_start(Download& download, const TaskParam& params) {
  return start_task(download, params, std::nullopt);
}

bool download_stop_keep_state(Download& download, ByteBuffer& state, int32_t) {
  const std::shared_ptr<EngineTask> task = detach_task(download);
  if (!task) return false;
  state = task->stop();
  return true;
}

bool download_resume(Download& download, const TaskParam& params, const ByteBuffer& state) {
  std::optional<ResumeState> resume = read_resume_state(state);
  // A state is taken only for the address and the file it was made for: one of another
  // task would have this one write a file its parameters do not name. That includes the
  // name the engine picked for an existing file, which the task's owner was never told
  // and the parameters do not name either; its bytes stay where they are.
  if (!resume || resume->source_url != params.source_url || !same_local_file(resume->local_file, params.local_file))
    return false;
  return start_task(download, params, std::move(resume));
}

int32_t download_bytes_since_last(Download& download) {
  const std::shared_ptr<EngineTask> task = peek_task(download);
  return task ? clamp_to_int32(task->take_bytes_since_last()) : 0;
}

int32_t download_bytes_present(Download& download) {
  const std::shared_ptr<EngineTask> task = peek_task(download);
  return task ? clamp_to_int32(task->bytes_present()) : 0;
}

int32_t download_task_handle(Download& download) {
  std::lock_guard lock(registry().mutex);
  return held_task(download) ? DownloadAccess::handle(download) : NO_TASK_HANDLE;
}

void download_release(Download& download) {
  if (const std::shared_ptr<EngineTask> task = detach_task(download)) task->stop();
}
