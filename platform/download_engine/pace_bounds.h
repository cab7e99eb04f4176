#pragma once
// How slow a server may be before a request counts as stalled: a failed attempt, retried.
// The receive time-out bounds silence only, so a server that sends a byte now and then,
// each within the time-out, would otherwise hold a worker for hours.
//
// - A reply head must be whole within the receive time-out of its request (HTTPS: twice
//   the receive time-out from the connection's making, for the TLS handshake and the head).
// - Every BODY_FLOOR_BYTES of a body must come within BODY_FLOOR_TIMEOUTS receive
//   time-outs (4 KiB in 30 s at the defaults, about 140 bytes a second: far below any
//   link worth downloading over, far above a trickle of a few bytes a second). It is
//   looked at whenever a receive returns, and a receive is bounded by the time-out, so a
//   stalled body is left within three time-outs.
#include <chrono>
#include <cstddef>

inline constexpr std::size_t BODY_FLOOR_BYTES = 4096;
inline constexpr int BODY_FLOOR_TIMEOUTS = 2;

class BodyFloor {
 public:
  using Clock = std::chrono::steady_clock;

  // Watches a body from now on over window; a zero window watches nothing.
  void start(Clock::duration window, Clock::time_point now) {
    window_ = window;
    since_ = now;
    bytes_ = 0;
  }

  // A receive that asked for asked bytes got got at now; true when the body has fallen
  // below the floor. A receive that got all it asked for starts afresh: data was waiting,
  // so the reader held the body back (its pace, or the task's speed limit), not the server.
  bool stalled(std::size_t asked, std::size_t got, Clock::time_point now) {
    if (window_ == Clock::duration::zero()) return false;
    bytes_ += got;
    if (got >= asked || bytes_ >= BODY_FLOOR_BYTES) {
      since_ = now;
      bytes_ = 0;
      return false;
    }
    return now - since_ >= window_;
  }

 private:
  Clock::duration window_{};
  Clock::time_point since_{};
  std::size_t bytes_ = 0;
};
