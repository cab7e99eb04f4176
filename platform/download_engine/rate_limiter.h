#pragma once
// The task's speed limit over all its workers: each block received pushes the moment
// at which the task may read again by block / rate. Idle time is credited for at most
// BURST, so a pause does not turn into a burst above the limit.
#include <chrono>
#include <cstdint>

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds BURST{50};

  explicit RateLimiter(int64_t bytes_per_second) : rate_(bytes_per_second), next_(Clock::now()) {}

  bool limited() const { return rate_ > 0; }
  // Accounts for bytes just received; the caller may read again from the time given.
  Clock::time_point account(int64_t bytes) {
    if (rate_ <= 0) return Clock::now();
    const Clock::time_point now = Clock::now();
    if (next_ < now - BURST) next_ = now - BURST;
    next_ += std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(static_cast<double>(bytes) / rate_));
    return next_;
  }

 private:
  int64_t rate_;
  Clock::time_point next_;
};
