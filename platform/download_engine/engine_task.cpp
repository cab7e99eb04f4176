#include "platform/download_engine/engine_task.h"

#include <algorithm>

#include "platform/download_engine/engine_thread.h"

int32_t clamp_to_int32(int64_t value) {
  return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
}

namespace {
std::atomic<FailureWatch> failure_watch{nullptr};

SegmentMap initial_segments(const std::optional<ResumeState>& resume, int64_t min_split) {
  if (!resume) return SegmentMap(SegmentMap::OPEN_END, min_split);
  return SegmentMap(resume->total, min_split, resume->kept, resume->pending);
}
}  // namespace

EngineTask::EngineTask(int handle, const TaskParam& params, Url url, const EngineSettings& settings,
                       std::optional<ResumeState> resume, HeldFile held)
    : handle_(handle),
      params_(params),
      url_(std::move(url)),
      settings_(settings),
      resumed_(resume.has_value()),
      file_created_(resume && resume->file_created),
      local_path_(params.local_file),
      connection_count_(std::clamp(params.connection_count, 1, MAX_CONNECTIONS)),
      segments_(initial_segments(resume, std::max(1, params.min_segment_bytes))),
      workers_(connection_count_, WorkerState::ENDED),
      worker_runs_(connection_count_, -1),
      worker_positions_(connection_count_, 0),
      held_(std::move(held)),
      limiter_(params.speed_limit),
      present_(segments_.bytes_present()) {
  if (resume) validators_ = resume->validators;
  connection_settings_.ftp_user = params.ftp_user;
  connection_settings_.ftp_password = params.ftp_password;
  connection_settings_.user_agent = params.user_agent;
  connection_settings_.referer = params.referer;
  // 0 or less keeps the defaults of TaskParam.
  connection_settings_.connect_timeout_ms = params.connect_timeout_ms > 0 ? params.connect_timeout_ms : TaskParam{}.connect_timeout_ms;
  connection_settings_.receive_timeout_ms = params.receive_timeout_ms > 0 ? params.receive_timeout_ms : TaskParam{}.receive_timeout_ms;
}

// Both threads are made under the lock, which each takes before it does anything, so
// neither acts before the start is sure of both.
bool EngineTask::start(void (*on_ended)(int handle)) {
  Lock lock(mutex_);
  const bool started = start_engine_thread(EngineThread::MANAGER, [self = shared_from_this(), on_ended] {
    self->deliver_events(on_ended);
  }) && launch_worker(lock, 0);
  if (started) return true;
  start_refused_ = true;
  close_file(lock);
  return false;
}

bool EngineTask::launch_worker(const Lock& lock, int worker) {
  if (!start_engine_thread(EngineThread::WORKER, [self = shared_from_this(), worker] { self->run_worker(worker); }))
    return false;
  set_worker_state(lock, worker, WorkerState::RUNNING);
  return true;
}

// Events are taken from the queue in batches and delivered one at a time in order,
// without the lock held, so the callback may call stop or release (which take it) for
// this very task.
void EngineTask::deliver_events(void (*on_ended)(int handle)) {
  Lock lock(mutex_);
  if (start_refused_) return;  // its owner was told so at once
  for (;;) {
    changed_.wait_for(lock, DATA_EVENT_DELAY, [this] { return urgent_queued_ || live_workers_ == 0; });
    if (queue_.empty()) {
      if (live_workers_ == 0) break;
      continue;
    }
    std::deque<QueuedEvent> batch;
    batch.swap(queue_);
    urgent_queued_ = false;
    lock.unlock();
    for (const QueuedEvent& event : batch)
      if (params_.event_callback) params_.event_callback(event.code, event.worker, event.value, event.extra, handle_);
    lock.lock();
  }
  const int32_t value = ended_value(lock);
  close_file(lock);
  lock.unlock();
  if (params_.event_callback) params_.event_callback(ENGINE_EVENT_TASK_ENDED, 0, value, 0, handle_);
  on_ended(handle_);
}

// The task's owner calls it complete when this value equals the size
// ENGINE_EVENT_SIZE_KNOWN gave, and both are int32 counts clamped at 2,147,483,647, so
// that a short end of a file of 2 GiB or more would read as its size. Completion is
// decided here on the 64-bit counts instead: the reported size only when every byte of
// the total is present; otherwise the bytes present, held one below that size where the
// clamp would make them equal. (Below 2 GiB that is always just the bytes present.)
int32_t EngineTask::ended_value(const Lock&) const {
  const int32_t present = clamp_to_int32(segments_.bytes_present());
  if (!size_reported_ || segments_.complete()) return present;
  const int32_t reported = clamp_to_int32(segments_.total());
  return present < reported ? present : reported - 1;
}

ByteBuffer EngineTask::stop() {
  Lock lock(mutex_);
  signal_stop(lock);
  changed_.notify_all();
  // Looked at every 20 ms (and whenever something changes) until the stop wait is over.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(0, params_.stop_wait_ms));
  for (auto now = std::chrono::steady_clock::now(); live_workers_ > 0 && now < deadline;
       now = std::chrono::steady_clock::now())
    changed_.wait_until(lock, std::min(deadline, now + std::chrono::milliseconds(20)));
  for (int worker = 0; worker < connection_count_; ++worker) {
    if (workers_[worker] != WorkerState::RUNNING && workers_[worker] != WorkerState::LEAVING) continue;
    post(lock, ENGINE_EVENT_WORKER_FAILED, worker, position_of(lock, worker), 0);
    set_worker_state(lock, worker, WorkerState::CUT_OFF);
  }
  // A cut-off worker starts no write and opens no file, so once the writes and the
  // opening under way are over no handle is left: the file can be deleted, renamed or
  // reopened by a later resume as soon as the stop returns.
  changed_.wait(lock, [this] { return writes_in_flight_ == 0 && !file_opening_; });
  close_file(lock);
  changed_.notify_all();
  return write_resume_state(resume_state(lock));
}

// A stream of unknown size cannot be asked for from where it stopped (there is no range
// of it to ask for), so its state starts it over from 0; the bytes it has stay in the
// file to be written over.
ResumeState EngineTask::resume_state(const Lock&) const {
  ResumeState state{params_.source_url, local_path_,         segments_.total(), segments_.bytes_present(),
                    file_created_,      segments_.pending(), validators_};
  if (!segments_.size_known()) {
    state.kept = 0;
    state.pending.assign(1, Segment{0, 0, SegmentMap::OPEN_END, -1});
  }
  return state;
}

void EngineTask::post(const Lock&, int code, int worker, int64_t value, int64_t extra) {
  if (workers_[worker] == WorkerState::CUT_OFF) return;
  queue_.push_back(QueuedEvent{code, worker, clamp_to_int32(value), clamp_to_int32(extra)});
  if (code != ENGINE_EVENT_DATA_RECEIVED && !urgent_queued_) {
    urgent_queued_ = true;
    changed_.notify_all();
  }
}

int64_t EngineTask::position_of(const Lock&, int worker) const {
  const int run = worker_runs_[worker];
  return run >= 0 ? segments_.run(run).position : worker_positions_[worker];
}

void watch_failures(FailureWatch watch) { failure_watch = watch; }

void EngineTask::finish_worker(int worker, const std::optional<Failure>& failure) {
  if (const FailureWatch watch = failure_watch; watch && failure) watch(handle_, *failure);
  Lock lock(mutex_);
  if (workers_[worker] == WorkerState::CUT_OFF) return;
  post(lock, failure ? ENGINE_EVENT_WORKER_FAILED : ENGINE_EVENT_WORKER_ENDED, worker, position_of(lock, worker), 0);
  give_back_run(lock, worker);
  if (failure && failure->kind == FailureKind::STOP_TASK) signal_stop(lock);
  set_worker_state(lock, worker, WorkerState::ENDED);
  if (live_workers_ == 0) close_file(lock);
  changed_.notify_all();
}

void EngineTask::close_file(const Lock&) {
  file_.reset();
  held_.reset();
}

void EngineTask::set_worker_state(const Lock&, int worker, WorkerState state) {
  const auto live = [](WorkerState s) { return s == WorkerState::RUNNING || s == WorkerState::LEAVING; };
  live_workers_ += static_cast<int>(live(state)) - static_cast<int>(live(workers_[worker]));
  fetching_workers_ += static_cast<int>(state == WorkerState::RUNNING) - static_cast<int>(workers_[worker] == WorkerState::RUNNING);
  workers_[worker] = state;
}

void EngineTask::signal_stop(const Lock&) {
  stopping_ = true;
  SetEvent(stop_event_.get());
}

// The engine's wait between connection attempts; a stop cuts it short (false).
bool EngineTask::wait_before_retry() {
  return wait_unless_stopped(std::chrono::milliseconds(settings_.retry_wait_ms));
}

// Without the lock; false when the task stops first. A wait on an event is one
// wineserver round trip under Wine, as a plain sleep is (which a stop could not cut
// short), where a timed wait on a condition variable is several.
bool EngineTask::wait_unless_stopped(std::chrono::steady_clock::duration wait) {
  const auto ms = std::chrono::ceil<std::chrono::milliseconds>(wait).count();
  if (ms <= 0) return true;
  const DWORD result = WaitForSingleObject(stop_event_.get(), static_cast<DWORD>(ms));
  if (result == WAIT_FAILED) Sleep(static_cast<DWORD>(ms));  // no event to wait on: wait all the same
  return result != WAIT_OBJECT_0;
}

// The local file is made ready by the first worker, once the task's first reply is in.
std::optional<Failure> EngineTask::prepare_local_file(int worker) {
  // A task stopped before it made its file makes it now, and never takes over a file of
  // that name that something else made meanwhile.
  if (resumed_)
    return open_local_file(worker, local_path_, file_created_ ? LocalFile::Opening::EXISTING : LocalFile::Opening::NEW,
                           std::nullopt);
  const std::optional<int64_t> length = local_file_length(local_path_);
  if (!length) return open_local_file(worker, local_path_, LocalFile::Opening::NEW, std::nullopt);
  int64_t total = 0;
  {
    Lock lock(mutex_);
    total = segments_.size_known() ? segments_.total() : 0;
  }
  const int answer = params_.event_callback
                         ? params_.event_callback(ENGINE_EVENT_FILE_EXISTS, worker, clamp_to_int32(*length),
                                                  clamp_to_int32(total), handle_)
                         : FILE_EXISTS_PICK_FREE_NAME;
  if (answer == FILE_EXISTS_GIVE_UP) return stop_task(FailureReason::GIVEN_UP_BY_CALLER);
  if (answer == FILE_EXISTS_KEEP_NAME) return open_local_file(worker, local_path_, LocalFile::Opening::REPLACE, std::nullopt);
  // Any other answer is taken as "pick a free name", which never overwrites, nor takes a
  // name that another task holds before it has made its file.
  std::optional<HeldFile> free = HeldFile::claim_free_numbered_name(local_path_);
  if (!free) return give_up(FailureReason::NO_FREE_NAME);
  const std::string path = free->path();
  return open_local_file(worker, path, LocalFile::Opening::NEW, std::move(free));
}

// Opens the file without the lock, so that nobody waits on the disk, and hands it to the
// task unless the worker was cut off meanwhile. A stop waits until the opening is over, so
// that no handle outlives it unseen. renamed: the claim on a name picked for an existing
// file, which then becomes the task's claim.
std::optional<Failure> EngineTask::open_local_file(int worker, const std::string& path, LocalFile::Opening how,
                                                   std::optional<HeldFile> renamed) {
  {
    Lock lock(mutex_);
    if (workers_[worker] == WorkerState::CUT_OFF) return std::nullopt;
    file_opening_ = true;
  }
  std::optional<LocalFile> file = LocalFile::open(path, how);
  const bool opened = file.has_value();
  {
    Lock lock(mutex_);
    if (opened) {  // there by this task's doing, whether or not a stop came meanwhile
      local_path_ = path;
      file_created_ = true;
    }
    if (opened && workers_[worker] != WorkerState::CUT_OFF) {
      file_ = std::move(file);
      if (renamed) held_ = std::move(renamed);
    }
  }
  file.reset();  // one the task did not take: closed before the stop may return
  renamed.reset();
  Lock lock(mutex_);
  file_opening_ = false;
  changed_.notify_all();
  if (opened || workers_[worker] == WorkerState::CUT_OFF) return std::nullopt;
  return give_up(how == LocalFile::Opening::EXISTING ? FailureReason::FILE_OPEN_FAILED : FailureReason::FILE_CREATE_FAILED);
}
