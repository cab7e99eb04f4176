// The worker threads of an engine task: connect, fetch a run, take over another, and
// sort every failure into its kind in one place (work).
#include <algorithm>
#include <thread>
#include <vector>

#include "platform/download_engine/engine_task.h"

void EngineTask::run_worker(int worker) {
  {
    Lock lock(mutex_);
    post(ENGINE_EVENT_WORKER_STARTED, worker, 0, 0);
  }
  finish_worker(worker, work(worker));
}

std::optional<Failure> EngineTask::work(int worker) {
  FetchState fetch;
  for (;;) {
    {
      Lock lock(mutex_);
      if (stopping_ || workers_[worker] == WorkerState::CUT_OFF) return std::nullopt;
      if (fetch.run < 0) {
        const std::optional<int> run = segments_.take_over(worker);
        if (!run) return std::nullopt;
        fetch.run = worker_runs_[worker] = *run;
      }
    }
    const std::optional<Failure> failure = fetch_run(worker, fetch);
    if (!failure) {  // the run is done (or the task stops)
      Lock lock(mutex_);
      worker_positions_[worker] = segments_.run(fetch.run).position;
      fetch = FetchState{-1, ENGINE_EVENT_SEGMENT_MOVED, 0};
      worker_runs_[worker] = -1;
      continue;
    }
    if (failure->kind != FailureKind::RETRY_CONNECTION) return failure;
    if (++fetch.failed_attempts >= settings_.attempts) return give_up(FailureReason::ATTEMPTS_USED_UP);
    if (!wait_before_retry()) return std::nullopt;
    fetch.begin_code = ENGINE_EVENT_SEGMENT_BEGUN;
  }
}

std::optional<Failure> EngineTask::fetch_run(int worker, FetchState& fetch) {
  int64_t start = 0, end = 0;
  {
    Lock lock(mutex_);
    const Segment& run = segments_.run(fetch.run);
    if (connected_ && run.remaining() <= 0) return std::nullopt;
    start = run.position;
    end = run.end == SegmentMap::OPEN_END ? -1 : run.end;
  }
  auto connected = connect_to(url_, connection_settings_);
  if (auto* failure = std::get_if<Failure>(&connected)) return *failure;
  const std::unique_ptr<Connection> connection = std::move(std::get<std::unique_ptr<Connection>>(connected));
  const auto reply = connection->request_range(start, end);
  if (auto* failure = std::get_if<Failure>(&reply)) return *failure;
  if (auto failure = accept_reply(worker, fetch, std::get<RangeReply>(reply))) return failure;
  std::vector<unsigned char> buffer(static_cast<std::size_t>(std::max(settings_.receive_buffer_bytes, MIN_READ_BLOCK)));
  // Under a speed limit a read takes at most a twentieth of a second's worth, so that
  // the reads the limiter has not yet paid for stay small.
  const std::size_t read_size = limiter_.limited()
      ? static_cast<std::size_t>(std::clamp<int64_t>(params_.speed_limit / 20, 4096, static_cast<int64_t>(buffer.size())))
      : buffer.size();
  for (;;) {
    const auto got = connection->read(buffer.data(), read_size);
    if (auto* failure = std::get_if<Failure>(&got)) return *failure;
    const std::size_t size = std::get<std::size_t>(got);
    if (size == 0) break;
    bool run_done = false;
    if (auto failure = take_block(worker, fetch, buffer.data(), size, run_done)) return failure;
    if (run_done) {
      connection->close();
      return std::nullopt;
    }
    if (limiter_.limited()) {
      Lock lock(mutex_);
      changed_.wait_until(lock, limiter_.account(static_cast<int64_t>(size)), [this] { return stopping_; });
    }
  }
  connection->close();
  Lock lock(mutex_);
  if (segments_.size_known()) {
    // A body that ends before its run is a dropped connection, whatever the server says.
    if (segments_.run(fetch.run).remaining() > 0) return retry(FailureReason::CONNECTION_DROPPED);
    return std::nullopt;
  }
  // Without a size the end of the stream is the end of the file.
  segments_.finish_open_end(fetch.run);
  if (file_ && !file_->truncate(segments_.total())) return stop_task(FailureReason::FILE_WRITE_FAILED);
  if (!size_reported_) post(ENGINE_EVENT_SIZE_KNOWN, worker, segments_.total(), 0);
  size_reported_ = true;
  return std::nullopt;
}

std::optional<Failure> EngineTask::accept_reply(int worker, FetchState& fetch, const RangeReply& reply) {
  Lock lock(mutex_);
  if (!connected_)
    if (auto failure = accept_first_reply(worker, fetch, reply, lock)) return failure;
  if (segments_.size_known() && reply.total >= 0 && reply.total != segments_.total())
    return stop_task(FailureReason::SIZE_CHANGED);
  if (reply.start != segments_.run(fetch.run).position) {
    // Only a lone worker can start again from 0 when the server ignores the range.
    if (reply.start != 0 || live_workers_ != 1) return give_up(FailureReason::RANGE_REFUSED);
    segments_.restart_from_zero();
    segments_.claim(0, worker);
    fetch.run = worker_runs_[worker] = 0;
  }
  const Segment& run = segments_.run(fetch.run);
  post(fetch.begin_code, worker, run.position, run.end == SegmentMap::OPEN_END ? 0 : run.end);
  return std::nullopt;
}

// The first reply of the task, while its first worker runs alone: learn the size,
// make the local file ready, split the file and start the other workers.
std::optional<Failure> EngineTask::accept_first_reply(int worker, FetchState& fetch, const RangeReply& reply,
                                                      Lock& lock) {
  if (!segments_.size_known() && reply.total >= 0) {
    segments_ = SegmentMap(reply.total, params_.min_segment_bytes);
    segments_.claim(0, worker);
    fetch.run = worker_runs_[worker] = 0;
  }
  if (segments_.size_known() && reply.total != segments_.total()) return stop_task(FailureReason::SIZE_CHANGED);
  lock.unlock();
  std::optional<Failure> failure = prepare_local_file(worker);
  lock.lock();
  if (failure) return failure;
  connected_ = true;
  if (!segments_.size_known()) return std::nullopt;
  post(ENGINE_EVENT_SIZE_KNOWN, worker, segments_.total(), 0);
  size_reported_ = true;
  if (!reply.ranges_supported || stopping_) return std::nullopt;
  // A single run is split, its first piece staying with this worker and this reply;
  // the runs of a resume state are shared out as they are.
  const bool single_run = segments_.runs().size() == 1;
  segments_.split(connection_count_);
  if (single_run) {
    segments_.claim(0, worker);
    fetch.run = worker_runs_[worker] = 0;
  }
  start_more_workers();
  return std::nullopt;
}

// As many more workers as there are connections to use and bytes to share: a file
// shorter than the minimum segment per connection gets fewer.
void EngineTask::start_more_workers() {
  const int64_t remaining = segments_.total() - segments_.bytes_present();
  const int64_t useful = remaining / std::max(1, params_.min_segment_bytes);
  const int extra = static_cast<int>(std::clamp<int64_t>(useful - 1, 0, connection_count_ - 1));
  for (int worker = 1; worker <= extra; ++worker) {
    workers_[worker] = WorkerState::RUNNING;
    ++live_workers_;
    launch_worker(worker);
  }
}

std::optional<Failure> EngineTask::prepare_local_file(int worker) {
  std::string path = local_path_;
  bool replace = false;
  if (resumed_) {
    // A task stopped before it made its file makes it now, and never takes over a file
    // of that name that something else made meanwhile.
    std::optional<LocalFile> file = file_created_ ? LocalFile::open_existing(path) : LocalFile::create(path, false);
    if (!file) return give_up(file_created_ ? FailureReason::FILE_OPEN_FAILED : FailureReason::FILE_CREATE_FAILED);
    Lock lock(mutex_);
    file_created_ = true;
    file_ = std::move(file);
    return std::nullopt;
  }
  if (const std::optional<int64_t> length = local_file_length(path)) {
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
    replace = answer == FILE_EXISTS_KEEP_NAME;
    // Any other answer is taken as "pick a free name", which never overwrites.
    if (!replace) {
      const std::optional<std::string> free = free_numbered_name(path);
      if (!free) return give_up(FailureReason::NO_FREE_NAME);
      path = *free;
    }
  }
  std::optional<LocalFile> file = LocalFile::create(path, replace);
  if (!file) return give_up(FailureReason::FILE_CREATE_FAILED);
  Lock lock(mutex_);
  local_path_ = path;
  file_created_ = true;
  if (workers_[worker] != WorkerState::CUT_OFF) file_ = std::move(file);
  return std::nullopt;
}

// Writes the part of a block that still belongs to the worker's run, under the lock:
// a run split meanwhile, or a worker cut off by a stop, never writes past its end.
std::optional<Failure> EngineTask::take_block(int worker, FetchState& fetch, const unsigned char* data,
                                              std::size_t size, bool& run_done) {
  Lock lock(mutex_);
  if (workers_[worker] == WorkerState::CUT_OFF) {
    run_done = true;
    return std::nullopt;
  }
  const int64_t usable = segments_.writable(fetch.run, static_cast<int64_t>(size));
  if (usable > 0) {
    if (!file_ || !file_->write_at(segments_.run(fetch.run).position, data, static_cast<std::size_t>(usable)))
      return stop_task(FailureReason::FILE_WRITE_FAILED);
    segments_.mark_written(fetch.run, usable);
    since_last_ += usable;
    post(ENGINE_EVENT_DATA_RECEIVED, worker, usable, 0);
    fetch.failed_attempts = 0;
  }
  run_done = segments_.run(fetch.run).remaining() == 0 || stopping_;
  return std::nullopt;
}
