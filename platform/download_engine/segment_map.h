#pragma once
// Which byte runs of the file are still to be fetched and which worker fetches each.
// Pure bookkeeping: no sockets, files or threads (the task guards it with its mutex).
#include <algorithm>
#include <cstdint>
#include <optional>
#include <vector>

// One run [begin, end) of the file; [begin, position) is written, and the owner's open
// request reaches up to requested (at most position when it has none).
struct Segment {
  int64_t begin = 0;
  int64_t position = 0;
  int64_t end = 0;
  int owner = -1;  // worker index, -1 when nobody fetches it
  int64_t requested = 0;
  int64_t remaining() const { return end - position; }
  // The bytes no request has asked for yet: what another worker may take over.
  int64_t unrequested() const { return end - std::max(position, requested); }
};

class SegmentMap {
 public:
  // An end that stands for "up to wherever the stream stops" (size unknown).
  static constexpr int64_t OPEN_END = INT64_MAX;

  SegmentMap() = default;
  // The whole file [0, total) as one unowned run; total OPEN_END when unknown.
  SegmentMap(int64_t total, int64_t min_split);
  // Restored from a resume state: kept bytes written before, the runs still to fetch.
  SegmentMap(int64_t total, int64_t min_split, int64_t kept, std::vector<Segment> pending);

  // Splits the one unwritten run into at most count runs of at least min_split bytes
  // (a file of unknown size is never split); the first keeps the run's open request.
  // Gives the number of runs.
  int split(int count);

  // A run for worker to fetch: an unowned run when there is one, otherwise a part of
  // the run with the most bytes that no request has asked for yet: the later half of
  // them when that half is at least min_split, else all of them when they are. A run
  // is never cut inside its owner's open request, so every request can be read to its
  // end. The index of the run, or nothing.
  std::optional<int> take_over(int worker);
  // Claims the unowned run index (a worker's first run after the split).
  void claim(int index, int worker) { runs_[index].owner = worker; }
  void release(int index) {
    runs_[index].owner = -1;
    runs_[index].requested = 0;
  }
  // The owner of run index has asked for its bytes up to end (exclusive).
  void set_requested(int index, int64_t end) { runs_[index].requested = end; }
  void clear_request(int index) { runs_[index].requested = 0; }

  // How many of bytes, written at the run's position, still belong to run index.
  int64_t writable(int index, int64_t bytes) const;
  void mark_written(int index, int64_t bytes);
  // The stream of a file of unknown size ended: that is its total.
  void finish_open_end(int index);
  // A file of unknown size has learnt its total: the runs open to the end end there.
  // False, with nothing changed, when bytes are written beyond it.
  bool learn_total(int64_t total);
  // A server that cannot send ranges: everything is fetched again from 0.
  void restart_from_zero();

  const Segment& run(int index) const { return runs_[index]; }
  const std::vector<Segment>& runs() const { return runs_; }
  int64_t total() const { return total_; }
  bool size_known() const { return total_ != OPEN_END; }
  int64_t bytes_present() const;
  bool complete() const;
  // The runs with bytes still to fetch (what a resume state holds).
  std::vector<Segment> pending() const;

 private:
  int64_t total_ = 0;
  int64_t min_split_ = 1;
  int64_t kept_ = 0;  // written before the runs below were made
  std::vector<Segment> runs_;
};
