#pragma once
// A TCP connection over Winsock with a little read buffer, for the protocols the engine
// speaks itself (FTP, plain HTTP): lines for commands and headers, raw bytes for data.
#include <winsock2.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "platform/download_engine/pace_bounds.h"
#include "platform/handle.h"

using Socket = OwnedHandle<SOCKET, closesocket, INVALID_SOCKET>;

class SocketStream {
 public:
  using Clock = std::chrono::steady_clock;
  static constexpr Clock::time_point NO_DEADLINE = Clock::time_point::max();

  // Connects within connect_ms; a later read or write silent for receive_ms fails.
  bool connect(const std::string& host, int port, int connect_ms, int receive_ms);
  bool send_all(const std::string& bytes);
  // The next line without its CR LF; false when the connection ends or fails first, or
  // the line runs past max_bytes.
  bool read_line(std::string& line, std::size_t max_bytes = 8192);
  // Up to size bytes: what is buffered, else what one receive gives. 0 at the end of
  // the stream, -1 when it failed (timed_out() tells whether by silence).
  int read_some(unsigned char* buffer, std::size_t size);
  bool timed_out() const { return timed_out_; }
  void close();

  // Bounds on the server's pace (pace_bounds.h), looked at in every receive, which fails
  // as timed out past them. Every receive fails once deadline has passed (NO_DEADLINE:
  // none); from now on a body must keep to the floor over window (zero: not watched).
  void set_deadline(Clock::time_point deadline) { deadline_ = deadline; }
  void watch_floor(Clock::duration window) { floor_.start(window, Clock::now()); }
  // The window of the body floor for this connection's receive time-out.
  Clock::duration floor_window() const { return std::chrono::milliseconds(receive_ms_) * BODY_FLOOR_TIMEOUTS; }

 private:
  // The one place that receives: up to size bytes, -1 on failure, 0 at the end.
  int receive(char* into, std::size_t size);
  bool wait_until_readable(Clock::time_point deadline);

  Socket socket_;
  std::string pending_;  // received, not yet read
  bool timed_out_ = false;
  int receive_ms_ = 0;
  Clock::time_point deadline_ = NO_DEADLINE;
  BodyFloor floor_;
};

// Once per process, before any socket.
void prepare_sockets();
