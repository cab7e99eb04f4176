#include "platform/download_engine/socket_io.h"

#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>

namespace {
// Twice the largest paced read (read_pacer.h).
constexpr int RECEIVE_BUFFER_BYTES = 4 * 1024 * 1024;
}  // namespace

bool SocketStream::connect(const std::string& host, int port, int connect_ms, int receive_ms) {
  close();
  addrinfo hints{};
  hints.ai_family = AF_INET;
  hints.ai_socktype = SOCK_STREAM;
  addrinfo* found = nullptr;
  if (getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) return false;
  socket_.reset(::socket(found->ai_family, found->ai_socktype, found->ai_protocol));
  // Room for what arrives while a paced reader waits (see read_pacer.h); the system
  // may grant less.
  const int buffer_bytes = RECEIVE_BUFFER_BYTES;
  setsockopt(socket_.get(), SOL_SOCKET, SO_RCVBUF, reinterpret_cast<const char*>(&buffer_bytes), sizeof(buffer_bytes));
  // A non-blocking connect, so that select bounds it by connect_ms.
  u_long non_blocking = 1;
  ioctlsocket(socket_.get(), FIONBIO, &non_blocking);
  const int started = ::connect(socket_.get(), found->ai_addr, static_cast<int>(found->ai_addrlen));
  freeaddrinfo(found);
  if (started != 0 && WSAGetLastError() != WSAEWOULDBLOCK) return false;
  fd_set writable, failed;
  FD_ZERO(&writable);
  FD_ZERO(&failed);
  FD_SET(socket_.get(), &writable);
  FD_SET(socket_.get(), &failed);
  timeval limit{connect_ms / 1000, (connect_ms % 1000) * 1000};
  if (select(0, nullptr, &writable, &failed, &limit) != 1 || !FD_ISSET(socket_.get(), &writable)) return false;
  non_blocking = 0;
  ioctlsocket(socket_.get(), FIONBIO, &non_blocking);
  receive_ms_ = receive_ms;
  const DWORD ms = static_cast<DWORD>(receive_ms);
  setsockopt(socket_.get(), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
  setsockopt(socket_.get(), SOL_SOCKET, SO_SNDTIMEO, reinterpret_cast<const char*>(&ms), sizeof(ms));
  return true;
}

bool SocketStream::send_all(const std::string& bytes) {
  for (std::size_t sent = 0; sent < bytes.size();) {
    const int now = send(socket_.get(), bytes.data() + sent, static_cast<int>(bytes.size() - sent), 0);
    if (now <= 0) return false;
    sent += static_cast<std::size_t>(now);
  }
  return true;
}

bool SocketStream::read_line(std::string& line, std::size_t max_bytes) {
  for (;;) {
    if (const std::size_t end = pending_.find("\r\n"); end != std::string::npos) {
      line = pending_.substr(0, end);
      pending_.erase(0, end + 2);
      return true;
    }
    if (pending_.size() > max_bytes) return false;
    char buffer[4096];
    const int got = receive(buffer, sizeof(buffer));
    if (got <= 0) return false;
    pending_.append(buffer, static_cast<std::size_t>(got));
  }
}

int SocketStream::read_some(unsigned char* buffer, std::size_t size) {
  if (!pending_.empty()) {
    const std::size_t taken = std::min(size, pending_.size());
    std::memcpy(buffer, pending_.data(), taken);
    pending_.erase(0, taken);
    return static_cast<int>(taken);
  }
  return receive(reinterpret_cast<char*>(buffer), size);
}

int SocketStream::receive(char* into, std::size_t size) {
  timed_out_ = false;
  if (deadline_ != NO_DEADLINE && !wait_until_readable(deadline_)) {
    timed_out_ = true;
    return -1;
  }
  const int got = recv(socket_.get(), into, static_cast<int>(size), 0);
  if (got < 0) {
    timed_out_ = WSAGetLastError() == WSAETIMEDOUT;
    return got;
  }
  if (got > 0 && floor_.stalled(size, static_cast<std::size_t>(got), Clock::now())) {
    timed_out_ = true;
    return -1;
  }
  return got;
}

// Only while a deadline stands (a reply head), so a body's receives cost no more.
bool SocketStream::wait_until_readable(Clock::time_point deadline) {
  const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now()).count();
  if (left <= 0) return false;
  fd_set readable;
  FD_ZERO(&readable);
  FD_SET(socket_.get(), &readable);
  timeval limit{static_cast<long>(left / 1000), static_cast<long>((left % 1000) * 1000)};
  return select(0, &readable, nullptr, nullptr, &limit) == 1;
}

void SocketStream::close() {
  socket_.reset();
  pending_.clear();
  timed_out_ = false;
  deadline_ = NO_DEADLINE;
  floor_.start(Clock::duration::zero(), Clock::now());
}

void prepare_sockets() {
  WSADATA data;
  WSAStartup(MAKEWORD(2, 2), &data);
}
