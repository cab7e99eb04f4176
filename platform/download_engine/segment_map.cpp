#include "platform/download_engine/segment_map.h"

#include <algorithm>

SegmentMap::SegmentMap(int64_t total, int64_t min_split)
    : total_(total), min_split_(std::max<int64_t>(1, min_split)) {
  runs_.push_back(Segment{0, 0, total, -1});
}

SegmentMap::SegmentMap(int64_t total, int64_t min_split, int64_t kept, std::vector<Segment> pending)
    : total_(total), min_split_(std::max<int64_t>(1, min_split)), kept_(kept), runs_(std::move(pending)) {
  for (Segment& run : runs_) {
    // Progress counts from begin, so moving it up to position keeps bytes already in kept_ from
    // being counted twice.
    run.begin = run.position;
    run.owner = -1;
  }
}

int SegmentMap::split(int count) {
  if (runs_.size() != 1 || !size_known()) return static_cast<int>(runs_.size());
  const Segment whole = runs_.front();
  const int64_t length = whole.remaining();
  // With length 100, min_split 30 and count 8, most is 3 and the runs end at 33, 66 and 100.
  // Multiplying before dividing leaves no gaps.
  const int64_t most = std::max<int64_t>(1, length / min_split_);
  const int64_t pieces = std::clamp<int64_t>(count, 1, most);
  runs_.clear();
  for (int64_t i = 0; i < pieces; ++i) {
    const int64_t begin = whole.position + length * i / pieces;
    const int64_t end = whole.position + length * (i + 1) / pieces;
    runs_.push_back(Segment{begin, begin, end, -1});
  }
  runs_.front().begin = whole.begin;  // bytes already written stay counted
  runs_.front().owner = whole.owner;
  // This request may reach past the run's new end; writable cuts off the surplus.
  runs_.front().requested = whole.requested;
  return static_cast<int>(pieces);
}

std::optional<int> SegmentMap::take_over(int worker) {
  int largest = -1;
  for (int i = 0; i < static_cast<int>(runs_.size()); ++i) {
    const Segment& run = runs_[i];
    if (run.remaining() <= 0) continue;
    if (run.owner < 0) {
      runs_[i].owner = worker;
      runs_[i].requested = 0;
      return i;
    }
    if (largest < 0 || run.unrequested() > runs_[largest].unrequested()) largest = i;
  }
  if (largest < 0 || !size_known()) return std::nullopt;
  const int64_t free = runs_[largest].unrequested();
  // With min_split 100, 250 free bytes give 125; 150 give all 150, as half is too small; 80 give
  // nothing.
  const int64_t taken = free / 2 >= min_split_ ? free / 2 : free;
  if (taken < min_split_) return std::nullopt;
  const int64_t middle = runs_[largest].end - taken;
  const int64_t end = runs_[largest].end;
  runs_[largest].end = middle;
  runs_.push_back(Segment{middle, middle, end, worker, 0});
  return static_cast<int>(runs_.size()) - 1;
}

int64_t SegmentMap::writable(int index, int64_t bytes) const {
  // The end may have moved down since the request was made, so the owner must check before
  // writing. bytes must not be negative.
  return std::clamp<int64_t>(runs_[index].remaining(), 0, bytes);
}

void SegmentMap::mark_written(int index, int64_t bytes) {
  runs_[index].position += writable(index, bytes);
}

void SegmentMap::finish_open_end(int index) {
  total_ = runs_[index].position;
  // With end at position nothing remains, which lets complete() turn true.
  runs_[index].end = total_;
}

bool SegmentMap::learn_total(int64_t total) {
  if (std::any_of(runs_.begin(), runs_.end(), [total](const Segment& run) { return run.position > total; }))
    return false;
  total_ = total;
  for (Segment& run : runs_) run.end = std::min(run.end, total);
  return true;
}

void SegmentMap::restart_from_zero() {
  kept_ = 0;
  runs_.assign(1, Segment{0, 0, total_, -1});
}

std::vector<Segment> SegmentMap::pending() const {
  std::vector<Segment> result;
  for (const Segment& run : runs_)
    if (run.remaining() > 0) result.push_back(run);
  return result;
}

int64_t SegmentMap::bytes_present() const {
  int64_t present = kept_;
  for (const Segment& run : runs_) present += run.position - run.begin;
  return present;
}

bool SegmentMap::complete() const {
  if (!size_known()) return false;
  // An empty file, or a restored map with no runs, is complete at once.
  return std::all_of(runs_.begin(), runs_.end(), [](const Segment& run) { return run.remaining() == 0; });
}
