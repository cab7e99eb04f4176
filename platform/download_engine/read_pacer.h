#pragma once
// How long a worker waits before each read and how much it asks for, from the pace its
// connection has shown. Under Wine every socket read is three wineserver round trips
// (the wait before it one more), whatever it carries, and a read that finds
// nothing waiting costs as many again to wait for data; a connection slower than the
// reader (a capped server, a far one) was read a few KiB at a time, which cost about
// four times the CPU of a native downloader per GiB. So a read waits until about
// INTERVAL's worth of the stream is waiting for it (at most LARGEST); a connection fast
// enough to fill LARGEST within LEAST_WAIT, or whose pace is not known yet, is read at
// once. One pacer serves a worker's requests in turn.
#include <algorithm>
#include <chrono>
#include <cstddef>

class ReadPacer {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr std::chrono::milliseconds INTERVAL{1000};
  static constexpr std::chrono::milliseconds LEAST_WAIT{2};
  // Kept to half the socket's receive buffer (socket_io.cpp), which must hold it while
  // the reader waits (a full buffer stops the sender).
  static constexpr std::size_t LARGEST = 2 * 1024 * 1024;
  static constexpr std::chrono::milliseconds WINDOW{20};
  static constexpr std::chrono::milliseconds SETTLE{300};

  // A new request begins at now: the time before it is no part of the stream.
  void restart(Clock::time_point now) {
    last_ = window_start_ = now;
    window_bytes_ = 0;
  }

  // How long to wait, from now, before the next read of at most most bytes, which are
  // the rest of the body when ends_body. The wait is for half of most at the most, so
  // that a read can show a pace above the one measured (waits for all of it held five
  // capped connections at 24 of 40 MiB/s: each read came back full, and the pace
  // measured could only fall); the rest of a body is waited for whole, since there is
  // nothing after it to show a pace by (halving it read each request's end in four or
  // five ever smaller reads).
  Clock::duration wait(Clock::time_point now, std::size_t most, bool ends_body) const {
    if (!paced()) return Clock::duration::zero();
    const double room = ends_body ? static_cast<double>(most) : static_cast<double>(most) / 2;
    const double wanted = std::min({static_cast<double>(LARGEST), room, rate_ * seconds(INTERVAL)});
    const double ahead = wanted / rate_ - seconds(now - last_);
    const auto wait = std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(ahead));
    return wait >= LEAST_WAIT ? wait : Clock::duration::zero();
  }

  // What to ask for now, at most most bytes, from a read that waits until all it asked
  // for has come: a little more than the pace says has come, so that it does not sit
  // long waiting for more, yet a connection that speeds up shows it.
  std::size_t size(Clock::time_point now, std::size_t most) const {
    if (!paced()) return most;
    const double come = rate_ * seconds(now - last_) * 1.25 + 4096;
    return std::min(static_cast<std::size_t>(come), most);
  }

  // A read gave bytes at now. The pace is measured over windows of at least WINDOW and
  // follows a change within about SETTLE.
  void record(std::size_t bytes, Clock::time_point now) {
    window_bytes_ += static_cast<double>(bytes);
    last_ = now;
    const double window = seconds(now - window_start_);
    if (window < seconds(WINDOW)) return;
    const double rate = window_bytes_ / window;
    rate_ = rate_ <= 0 ? rate : rate_ + (rate - rate_) * std::min(1.0, window / seconds(SETTLE));
    window_start_ = now;
    window_bytes_ = 0;
  }

 private:
  template <typename Duration>
  static double seconds(Duration d) {
    return std::chrono::duration<double>(d).count();
  }

  // Paced once the pace is known and too slow to fill LARGEST within LEAST_WAIT.
  bool paced() const { return rate_ > 0 && static_cast<double>(LARGEST) / rate_ >= seconds(LEAST_WAIT); }

  Clock::time_point last_{};          // the end of the last read
  Clock::time_point window_start_{};
  double window_bytes_ = 0;
  double rate_ = 0;  // bytes per second, 0 until the first window is over
};
