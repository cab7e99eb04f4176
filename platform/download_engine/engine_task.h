#pragma once
// One engine task: its manager thread (delivers the queued events, then
// ENGINE_EVENT_TASK_ENDED), its worker threads (one per connection) and what they share,
// all guarded by one mutex.
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/download_engine.h"
#include "platform/handle.h"
#include "platform/download_engine/failure.h"
#include "platform/download_engine/local_file.h"
#include "platform/download_engine/protocol.h"
#include "platform/download_engine/rate_limiter.h"
#include "platform/download_engine/read_pacer.h"
#include "platform/download_engine/resume_state.h"
#include "platform/download_engine/segment_map.h"

struct EngineSettings {
  int receive_buffer_bytes = 20480;
  int retry_wait_ms = 5000;
  int attempts = 999;
};

// The most workers one task runs; it also bounds the runs a resume state must hold.
inline constexpr int MAX_CONNECTIONS = 16;
// The least a worker asks for per read, whatever the receive buffer setting: each read
// has a fixed cost under Wine, so reads of the setting's 20 KiB held a connection far
// below the network's pace where reads of up to 1 MiB keep up with it (figures in
// docs/benchmarks.md); twice the largest paced read (read_pacer.h) lets one wait for
// that and still show more.
inline constexpr int MIN_READ_BLOCK = 2 * static_cast<int>(ReadPacer::LARGEST);
// Every request asks for a bounded range and is read to its end: Wine's WinINet reads
// the rest of a body when its request is closed, so a request left open-ended would
// pull the whole file through one connection. A request asks for about four seconds of
// its connection's pace, within these bounds: each one costs wineserver round trips and
// leaves its connection idle from the end of its body to the next reply, and a run is
// never cut inside one, so longer requests would leave more of a run's end to a single
// connection. A task's very first request, sent before the size is known, asks for the
// least a segment may be.
inline constexpr int64_t MIN_REQUEST_BYTES = 1024 * 1024;
inline constexpr int64_t MAX_REQUEST_BYTES = 64 * 1024 * 1024;
inline constexpr double REQUEST_SECONDS = 4.0;
// Data events (which nothing waits for; the program shows progress once a second) are
// delivered in batches at least this often; every other event wakes the manager at
// once. Each wake costs wineserver round trips: waking it for every block, or even every
// 50 ms, took a visible share of a capped download's (docs/benchmarks.md).
inline constexpr std::chrono::milliseconds DATA_EVENT_DELAY{250};

class EngineTask : public std::enable_shared_from_this<EngineTask> {
 public:
  // resume: the state of a stopped task to continue, or nothing for a new one; held:
  // the claim on the local file, kept until the task has closed it for good.
  EngineTask(int handle, const TaskParam& params, Url url, const EngineSettings& settings,
             std::optional<ResumeState> resume, HeldFile held);
  // Starts the manager thread and the first worker; on_ended runs on the manager thread
  // right after ENGINE_EVENT_TASK_ENDED has been delivered. False when either thread
  // cannot be made: then nothing runs, no event comes and the file's claim is let go.
  bool start(void (*on_ended)(int handle));
  // Asks the workers to stop, waits up to stop_wait_ms for them, cuts off the rest and
  // gives the resume state.
  ByteBuffer stop();
  // Both read counters only: the UI thread asks every second and must never wait for a
  // worker's write.
  int64_t bytes_present() const { return present_.load(); }
  int64_t take_bytes_since_last() { return since_last_.exchange(0); }

 private:
  using Lock = std::unique_lock<std::mutex>;
  struct QueuedEvent {
    int code, worker, value, extra;
  };
  // LEAVING: the worker holds no run (it found none, or gave its own back) and is about
  // to end; it no longer counts among the workers that fetch.
  enum class WorkerState { ENDED, RUNNING, LEAVING, CUT_OFF };
  // What a worker keeps between its requests; the run it fetches is worker_runs_'s.
  struct FetchState {
    int begin_code = ENGINE_EVENT_SEGMENT_BEGUN;  // posted with the run's first reply, then 0
    int failed_attempts = 0;
    int64_t request_bytes = 0;  // what the next request asks for, 0 before the first
    int64_t body_end = 0;       // where the open request's body ends (OPEN_END: at its close)
    ReadPacer pacer;
    std::unique_ptr<Connection> connection;  // kept from the last request when reusable
    // The worker's read buffer, made once for all its requests: under Wine a fresh block
    // of this size is mapped, faulted in page by page and unmapped, and one made for each
    // request multiplied a capped download's page faults (docs/benchmarks.md). (Left
    // uninitialised, its first fills cost more still: the system wrote it through
    // copy-on-write faults.)
    std::vector<unsigned char> buffer;
  };

  // A function that takes a const Lock& runs only under mutex_: the caller shows that it
  // holds it. One that takes a Lock& lets it go and takes it again meanwhile.

  // Manager thread.
  void deliver_events(void (*on_ended)(int handle));
  // The value of ENGINE_EVENT_TASK_ENDED.
  int32_t ended_value(const Lock&) const;
  // What a stop keeps.
  ResumeState resume_state(const Lock&) const;
  // Worker threads (worker.cpp).
  void run_worker(int worker);
  std::optional<Failure> work(int worker);
  std::optional<Failure> finish_kept_file(int worker);
  // The run a worker fetches: taken on, given back, and looked at, each in one place.
  void hold_run(const Lock&, int worker, int run);
  void give_back_run(const Lock&, int worker);
  const Segment& run_of(const Lock&, int worker) const { return segments_.run(worker_runs_[worker]); }
  // The one place the bytes present change (change does it to segments_), so that
  // present_ always agrees with them.
  template <typename Change>
  void change_segments(const Lock&, Change change);
  std::optional<Failure> fetch_request(int worker, FetchState& fetch);
  std::optional<Failure> receive_body(int worker, FetchState& fetch, Connection& connection, int64_t from);
  std::optional<Failure> end_of_body(const Lock&, int worker, FetchState& fetch);
  void report_size(const Lock&, int worker);
  bool pay_for(int64_t bytes);
  int64_t next_request_end(const Lock&, const FetchState& fetch, int worker, int64_t start) const;
  std::optional<Failure> accept_reply(int worker, FetchState& fetch, const RangeReply& reply, int64_t start,
                                      int64_t request_end);
  std::optional<Failure> judge_reply(const Lock&, int worker, FetchState& fetch, const RangeReply& reply,
                                     int64_t start, int64_t request_end);
  std::optional<Failure> leave_or_start_over(const Lock&, int worker, FetchState& fetch, const RangeReply& reply);
  void start_over(const Lock&, int worker, const Validators& validators);
  std::optional<Failure> prepare_local_file(int worker);
  std::optional<Failure> open_local_file(int worker, const std::string& path, LocalFile::Opening how,
                                         std::optional<HeldFile> renamed);
  // The file is closed and its claim released, once nothing writes it.
  void close_file(const Lock&);
  std::optional<Failure> take_block(int worker, FetchState& fetch, const unsigned char* data, std::size_t size,
                                    bool& request_done);
  std::optional<Failure> accept_first_reply(Lock& lock, int worker, const RangeReply& reply);
  void start_more_workers(const Lock&);
  // Starts the worker's thread and counts it as running; false, the worker left ENDED,
  // when no thread can be made.
  bool launch_worker(const Lock&, int worker);
  bool wait_before_retry();
  bool wait_unless_stopped(std::chrono::steady_clock::duration wait);
  void signal_stop(const Lock&);
  void finish_worker(int worker, const std::optional<Failure>& failure);
  // The one place a worker's state changes, so the counts below always agree with it.
  void set_worker_state(const Lock&, int worker, WorkerState state);
  // Queues an event unless the worker was cut off.
  void post(const Lock&, int code, int worker, int64_t value, int64_t extra);
  int64_t position_of(const Lock&, int worker) const;

  const int handle_;
  TaskParam params_;
  Url url_;
  EngineSettings settings_;
  ConnectionSettings connection_settings_;
  const bool resumed_;
  bool file_created_;  // the local file exists by this task's or an earlier one's doing
  std::string local_path_;
  int connection_count_;

  std::mutex mutex_;
  // Events queued and workers ended (the manager and a stop wait for these).
  std::condition_variable changed_;
  // Set once when the task stops: what the workers' waits (pace, speed limit, retry) are
  // cut short by, kept apart so that the events of one worker never wake the others.
  ScopedHandle stop_event_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  SegmentMap segments_;
  std::deque<QueuedEvent> queue_;
  std::vector<WorkerState> workers_;
  std::vector<int> worker_runs_;  // the run each worker fetches, -1 for none
  std::vector<int64_t> worker_positions_;  // where each worker's last run ended
  int live_workers_ = 0;      // RUNNING or LEAVING: their threads have not finished
  int writes_in_flight_ = 0;  // blocks being written, without the lock, to file_
  bool file_opening_ = false;  // the local file is being opened, without the lock
  bool urgent_queued_ = false;  // an event other than data waits in queue_
  // RUNNING: each comes back for another run before it ends, unless the task stops or
  // the worker fails, so a run given back while another one fetches is never left.
  int fetching_workers_ = 0;
  Validators validators_;     // the version every byte written so far belongs to
  int whole_replies_in_a_row_ = 0;  // ranged requests answered with the whole file since the last range
  bool stopping_ = false;
  bool start_refused_ = false;  // a thread of the start could not be made: the task never ran
  bool size_reported_ = false;
  bool connected_ = false;  // the first worker has its reply and the file is ready
  std::optional<LocalFile> file_;
  std::optional<HeldFile> held_;  // the file this task writes, or will
  RateLimiter limiter_;
  std::atomic<int64_t> since_last_{0};
  std::atomic<int64_t> present_;  // segments_.bytes_present(), kept for lock-free reads (change_segments)
};

int32_t clamp_to_int32(int64_t value);
