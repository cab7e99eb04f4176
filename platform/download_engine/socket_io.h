#pragma once
// A TCP connection over Winsock with a little read buffer, for the protocols the engine
// speaks itself (FTP, plain HTTP): lines for commands and headers, raw bytes for data.
#include <winsock2.h>

#include <cstddef>
#include <string>

#include "platform/handle.h"

using Socket = OwnedHandle<SOCKET, closesocket, INVALID_SOCKET>;

class SocketStream {
 public:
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

 private:
  Socket socket_;
  std::string pending_;  // received, not yet read
  bool timed_out_ = false;
};

// Once per process, before any socket.
void prepare_sockets();
