// The worker threads of an engine task: connect, fetch a run request by request, take
// over another, and sort every failure into its kind in one place (work).
#include <algorithm>
#include <chrono>
#include <vector>

#include "platform/download_engine/engine_task.h"

namespace {
// A server that answers this many ranged requests of the task in a row with the whole
// file, with no range between them, is taken to serve no ranges (any more): the file is
// fetched whole again. Fewer are failed attempts, so that a server which ignores Range
// now and then never makes a task throw away what it has.
constexpr int WHOLE_REPLIES_TAKEN_AS_NO_RANGES = 3;
}  // namespace

void EngineTask::run_worker(int worker) {
  {
    Lock lock(mutex_);
    post(lock, ENGINE_EVENT_WORKER_STARTED, worker, 0, 0);
  }
  finish_worker(worker, work(worker));
}

std::optional<Failure> EngineTask::work(int worker) {
  FetchState fetch;
  for (;;) {
    {
      Lock lock(mutex_);
      if (stopping_ || workers_[worker] != WorkerState::RUNNING) return std::nullopt;
      if (worker_runs_[worker] < 0) {
        const std::optional<int> run = segments_.take_over(worker);
        if (!run && !connected_ && segments_.complete()) {
          lock.unlock();
          return finish_kept_file(worker);
        }
        if (!run) {
          // No longer counted among the workers that fetch, before the lock is let go:
          // a worker that gives its run back from now on leaves it only to one that
          // will come back for more.
          set_worker_state(lock, worker, WorkerState::LEAVING);
          return std::nullopt;
        }
        hold_run(lock, worker, *run);
      }
    }
    const std::optional<Failure> failure = fetch_request(worker, fetch);
    if (!failure) {
      Lock lock(mutex_);
      if (run_of(lock, worker).remaining() > 0) continue;  // the run's next request
      give_back_run(lock, worker);
      fetch.begin_code = ENGINE_EVENT_SEGMENT_MOVED;
      continue;
    }
    if (failure->kind == FailureKind::LEAVE_TO_OTHERS) return std::nullopt;
    if (failure->kind != FailureKind::RETRY_CONNECTION) return failure;
    // A whole file for a range leaves the attempts alone: the server answers, and how
    // many such answers a task takes is bounded on its own (judge_reply).
    if (failure->reason != FailureReason::RANGE_IGNORED && ++fetch.failed_attempts >= settings_.attempts)
      return give_up(FailureReason::ATTEMPTS_USED_UP);
    if (!wait_before_retry()) return std::nullopt;
    fetch.begin_code = ENGINE_EVENT_SEGMENT_BEGUN;
  }
}

// A resumed task whose every byte is kept makes no request, but opens its file all the
// same (one that has gone fails the worker instead of being reported complete) and
// tells its size, as every task does once.
std::optional<Failure> EngineTask::finish_kept_file(int worker) {
  if (auto failure = prepare_local_file(worker)) return failure;
  Lock lock(mutex_);
  connected_ = true;
  report_size(lock, worker);
  set_worker_state(lock, worker, WorkerState::LEAVING);
  return std::nullopt;
}

// The worker owns run and fetches it from now on.
void EngineTask::hold_run(const Lock&, int worker, int run) {
  segments_.claim(run, worker);
  worker_runs_[worker] = run;
}

// The worker fetches its run no more (done with it, leaving it to others, or ending),
// so another may take it over; its events report where it stopped.
void EngineTask::give_back_run(const Lock& lock, int worker) {
  const int run = worker_runs_[worker];
  if (run < 0) return;
  worker_positions_[worker] = position_of(lock, worker);
  segments_.release(run);
  worker_runs_[worker] = -1;
}

template <typename Change>
void EngineTask::change_segments(const Lock&, Change change) {
  change(segments_);
  present_ = segments_.bytes_present();
}

// Where the next request of the worker's run ends: a bounded range always, except for a
// stream of unknown size once the server has shown it sends no length.
int64_t EngineTask::next_request_end(const Lock& lock, const FetchState& fetch, int worker, int64_t start) const {
  const Segment& run = run_of(lock, worker);
  if (!connected_) {
    const int64_t first = std::max<int64_t>(params_.min_segment_bytes, 64 * 1024);
    return std::min(run.end, start + first);
  }
  if (!segments_.size_known()) return SegmentMap::OPEN_END;
  const int64_t asked = fetch.request_bytes > 0 ? fetch.request_bytes : MIN_REQUEST_BYTES;
  return std::min(run.end, start + asked);
}

// One request of the worker's run: connect, ask, judge the reply, read its body.
std::optional<Failure> EngineTask::fetch_request(int worker, FetchState& fetch) {
  int64_t start = 0, request_end = 0;
  Validators version;
  {
    Lock lock(mutex_);
    const Segment& run = run_of(lock, worker);
    if (connected_ && run.remaining() <= 0) return std::nullopt;
    start = run.position;
    request_end = next_request_end(lock, fetch, worker, start);
    segments_.set_requested(worker_runs_[worker], request_end);
    version = validators_;
  }
  std::unique_ptr<Connection> connection = std::move(fetch.connection);
  if (!connection) {
    auto connected = connect_to(url_, connection_settings_);
    if (auto* failure = std::get_if<Failure>(&connected)) return *failure;
    connection = std::move(std::get<std::unique_ptr<Connection>>(connected));
  }
  const auto reply = connection->request_range(start, request_end == SegmentMap::OPEN_END ? -1 : request_end, version);
  if (auto* failure = std::get_if<Failure>(&reply)) return *failure;
  if (auto failure = accept_reply(worker, fetch, std::get<RangeReply>(reply), start, request_end)) return failure;
  const auto began = std::chrono::steady_clock::now();
  int64_t from = 0;
  {
    Lock lock(mutex_);
    from = run_of(lock, worker).position;
  }
  if (auto failure = receive_body(worker, fetch, *connection, from)) return failure;
  if (connection->reusable())
    fetch.connection = std::move(connection);
  else
    connection->close();
  // The next request asks for about REQUEST_SECONDS of what this one carried per second.
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
  Lock lock(mutex_);
  const double carried = static_cast<double>(run_of(lock, worker).position - from);
  fetch.request_bytes = std::clamp<int64_t>(static_cast<int64_t>(carried / std::max(seconds, 1e-3) * REQUEST_SECONDS),
                                            MIN_REQUEST_BYTES, MAX_REQUEST_BYTES);
  return end_of_body(lock, worker, fetch);
}

std::optional<Failure> EngineTask::receive_body(int worker, FetchState& fetch, Connection& connection, int64_t from) {
  if (fetch.buffer.empty())
    fetch.buffer.resize(static_cast<std::size_t>(std::max(settings_.receive_buffer_bytes, MIN_READ_BLOCK)));
  unsigned char* const buffer = fetch.buffer.data();
  // Under a speed limit a read takes at most a twentieth of a second's worth, so that
  // the reads the limiter has not yet paid for stay small.
  const std::size_t read_size = limiter_.limited()
      ? static_cast<std::size_t>(std::clamp<int64_t>(params_.speed_limit / 20, 4096, static_cast<int64_t>(fetch.buffer.size())))
      : fetch.buffer.size();
  int64_t left = fetch.body_end == SegmentMap::OPEN_END ? SegmentMap::OPEN_END : fetch.body_end - from;
  ReadPacer& pacer = fetch.pacer;
  pacer.restart(ReadPacer::Clock::now());
  while (left > 0) {
    const std::size_t most = static_cast<std::size_t>(std::min<int64_t>(left, read_size));
    const bool ends_body = left != SegmentMap::OPEN_END && left <= static_cast<int64_t>(read_size);
    if (!wait_unless_stopped(pacer.wait(ReadPacer::Clock::now(), most, ends_body))) break;
    const std::size_t asked = connection.read_waits_for_all() ? pacer.size(ReadPacer::Clock::now(), most) : most;
    const auto got = connection.read(buffer, asked);
    if (auto* failure = std::get_if<Failure>(&got)) return *failure;
    const std::size_t size = std::get<std::size_t>(got);
    if (size == 0) break;
    pacer.record(size, ReadPacer::Clock::now());
    bool request_done = false;
    if (auto failure = take_block(worker, fetch, buffer, size, request_done)) return failure;
    if (request_done) break;
    if (left != SegmentMap::OPEN_END) left -= static_cast<int64_t>(size);
    if (limiter_.limited() && !pay_for(static_cast<int64_t>(size))) break;
  }
  return std::nullopt;
}

// Waits until the task's speed limit lets it read again after bytes; false when the
// task stops first.
bool EngineTask::pay_for(int64_t bytes) {
  RateLimiter::Clock::time_point until;
  {
    Lock lock(mutex_);
    until = limiter_.account(bytes);
  }
  return wait_unless_stopped(until - RateLimiter::Clock::now());
}

// The request's body has ended: short of its end it was dropped; a stream of unknown
// size ends the file.
std::optional<Failure> EngineTask::end_of_body(const Lock& lock, int worker, FetchState& fetch) {
  segments_.clear_request(worker_runs_[worker]);
  if (stopping_ || workers_[worker] == WorkerState::CUT_OFF) return std::nullopt;
  const Segment& run = run_of(lock, worker);
  if (fetch.body_end != SegmentMap::OPEN_END || segments_.size_known()) {
    if (run.position < std::min(fetch.body_end, run.end)) return retry(FailureReason::CONNECTION_DROPPED);
    return std::nullopt;
  }
  segments_.finish_open_end(worker_runs_[worker]);
  if (file_ && !file_->truncate(segments_.total())) return stop_task(FailureReason::FILE_WRITE_FAILED);
  report_size(lock, worker);
  return std::nullopt;
}

// Once the size is known: ENGINE_EVENT_SIZE_KNOWN, once per task.
void EngineTask::report_size(const Lock& lock, int worker) {
  if (size_reported_) return;
  post(lock, ENGINE_EVENT_SIZE_KNOWN, worker, segments_.total(), 0);
  size_reported_ = true;
}

std::optional<Failure> EngineTask::accept_reply(int worker, FetchState& fetch, const RangeReply& reply, int64_t start,
                                                int64_t request_end) {
  Lock lock(mutex_);
  if (auto failure = judge_reply(lock, worker, fetch, reply, start, request_end)) return failure;
  // A task of unknown size takes its total from the first reply that states one,
  // whichever request that is; bytes already written past it mean another file.
  if (!segments_.size_known() && reply.total >= 0) {
    if (!segments_.learn_total(reply.total)) return stop_task(FailureReason::SIZE_CHANGED);
    if (connected_) report_size(lock, worker);
  }
  if (!connected_) {
    if (auto failure = accept_first_reply(lock, worker, reply)) return failure;
  }
  segments_.set_requested(worker_runs_[worker], fetch.body_end);
  if (fetch.begin_code != 0) {
    const Segment& run = run_of(lock, worker);
    post(lock, fetch.begin_code, worker, run.position, run.end == SegmentMap::OPEN_END ? 0 : run.end);
    fetch.begin_code = 0;
  }
  return std::nullopt;
}

// Whether the reply's body may be written. Only a range of the version
// every written byte belongs to may; the whole file from 0 may when it has the known
// length and this worker can start the task over; anything else is a failed attempt.
// The whole file of the version already present is one too, until the server has shown
// that it serves no ranges.
std::optional<Failure> EngineTask::judge_reply(const Lock& lock, int worker, FetchState& fetch, const RangeReply& reply,
                                               int64_t start, int64_t request_end) {
  const bool known = segments_.size_known();
  const bool changed = validators_.differ(reply.validators);
  if (known && reply.total >= 0 && reply.total != segments_.total())
    return changed || reply.partial ? stop_task(FailureReason::SIZE_CHANGED) : retry(FailureReason::NOT_WHAT_WAS_ASKED);
  if (reply.partial && !changed) {
    if (reply.start != start) return retry(FailureReason::RANGE_REFUSED);
    fetch.body_end = std::min(reply.end < 0 ? SegmentMap::OPEN_END : reply.end, request_end);
    // Kept as digests, the version is now confirmed: its exact values go out as If-Range.
    if (validators_.empty() || validators_.has_digest()) validators_ = reply.validators;
    whole_replies_in_a_row_ = 0;
    return std::nullopt;
  }
  if (!reply.partial && reply.end < 0 && known) return retry(FailureReason::NOT_WHAT_WAS_ASKED);
  if (!reply.partial && !changed && segments_.bytes_present() > 0 &&
      ++whole_replies_in_a_row_ < WHOLE_REPLIES_TAKEN_AS_NO_RANGES)
    return retry(FailureReason::RANGE_IGNORED);
  return leave_or_start_over(lock, worker, fetch, reply);
}

// The reply is the whole file from 0, or a range of another version. Either way the
// bytes written so far cannot be added to: while other workers still fetch, this one
// leaves its run to them (they meet the same answer in turn); the last one fetches the
// file again from 0, on the reply's version.
std::optional<Failure> EngineTask::leave_or_start_over(const Lock& lock, int worker, FetchState& fetch,
                                                       const RangeReply& reply) {
  if (connected_ && fetching_workers_ > 1) {
    // Given back at once, so that a later start over finds no run of this worker.
    give_back_run(lock, worker);
    set_worker_state(lock, worker, WorkerState::LEAVING);
    return leave_to_others(reply.partial ? FailureReason::FILE_CHANGED : FailureReason::RANGE_REFUSED);
  }
  start_over(lock, worker, reply.validators);
  // A range of the new version that does not begin at 0 is no use to a start from 0.
  if (reply.partial && reply.start != 0) return retry(FailureReason::FILE_CHANGED);
  fetch.body_end = reply.end < 0 ? SegmentMap::OPEN_END : reply.end;
  return std::nullopt;
}

// Every byte is fetched again, of that version, from 0 by this worker (of a file of
// unknown size as much as of a known one).
void EngineTask::start_over(const Lock& lock, int worker, const Validators& validators) {
  validators_ = validators;
  change_segments(lock, [](SegmentMap& segments) { segments.restart_from_zero(); });
  hold_run(lock, worker, 0);
}

// The first reply of the task, while its first worker runs alone: make the local file
// ready, report the size, split the file and start the other workers.
std::optional<Failure> EngineTask::accept_first_reply(Lock& lock, int worker, const RangeReply& reply) {
  lock.unlock();
  std::optional<Failure> failure = prepare_local_file(worker);
  lock.lock();
  if (failure) return failure;
  connected_ = true;
  if (!segments_.size_known()) return std::nullopt;
  report_size(lock, worker);
  if (!reply.partial || stopping_) return std::nullopt;
  // A single run is split, its first piece staying with this worker and this request;
  // the runs of a resume state are shared out as they are.
  const bool single_run = segments_.runs().size() == 1;
  segments_.split(connection_count_);
  if (single_run) hold_run(lock, worker, 0);
  start_more_workers(lock);
  return std::nullopt;
}

// As many more workers as there are connections to use and bytes to share: a file
// shorter than the minimum segment per connection gets fewer, and so does a task when the
// system has no more threads to give (the runs of those not started are taken over by
// the others, as any run left unowned is).
void EngineTask::start_more_workers(const Lock& lock) {
  const int64_t remaining = segments_.total() - segments_.bytes_present();
  const int64_t useful = remaining / std::max(1, params_.min_segment_bytes);
  const int extra = static_cast<int>(std::clamp<int64_t>(useful - 1, 0, connection_count_ - 1));
  for (int worker = 1; worker <= extra; ++worker)
    if (!launch_worker(lock, worker)) break;
}

// Writes the part of a block that still belongs to the worker's run. The write itself
// runs without the lock, so that the workers' writes and the manager never wait on one
// another: nothing else writes that part (a run is never cut inside its owner's
// request), a cut-off worker starts no write, and a stop closes the file only once the
// writes under way are over.
std::optional<Failure> EngineTask::take_block(int worker, FetchState& fetch, const unsigned char* data,
                                              std::size_t size, bool& request_done) {
  int64_t position = 0, usable = 0;
  LocalFile* file = nullptr;
  {
    Lock lock(mutex_);
    if (workers_[worker] == WorkerState::CUT_OFF) {
      request_done = true;
      return std::nullopt;
    }
    usable = segments_.writable(worker_runs_[worker], static_cast<int64_t>(size));
    position = run_of(lock, worker).position;
    file = file_ ? &*file_ : nullptr;
    if (usable > 0 && !file) return stop_task(FailureReason::FILE_WRITE_FAILED);
    ++writes_in_flight_;
  }
  const bool written = usable <= 0 || file->write_at(position, data, static_cast<std::size_t>(usable));
  Lock lock(mutex_);
  if (--writes_in_flight_ == 0 && stopping_) changed_.notify_all();  // a stop waits for it
  if (workers_[worker] == WorkerState::CUT_OFF) {  // the stop has taken the state without this block
    request_done = true;
    return std::nullopt;
  }
  if (!written) return stop_task(FailureReason::FILE_WRITE_FAILED);
  if (usable > 0) {
    const int run = worker_runs_[worker];
    change_segments(lock, [run, usable](SegmentMap& segments) { segments.mark_written(run, usable); });
    since_last_ += usable;
    post(lock, ENGINE_EVENT_DATA_RECEIVED, worker, usable, 0);
    fetch.failed_attempts = 0;
  }
  const Segment& run = run_of(lock, worker);
  request_done = run.remaining() == 0 || run.position >= fetch.body_end || stopping_;
  return std::nullopt;
}
