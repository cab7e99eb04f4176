// Plain HTTP over the engine's own sockets, where WinINet would have served. Under
// Wine, WinINet reads the rest of a body when its request is closed (so a worker that
// leaves a reply it may not use, or a stopped task, pulls the rest of it through the
// connection first), and a blocking read waits until all it asked for has come, a few
// KiB per wineserver round trip. A socket is closed at once and gives what has come;
// a redirect to HTTPS is handed to WinINet, which brings TLS.
#include <windows.h>

#include <algorithm>
#include <charconv>
#include <cstring>
#include <vector>

#include "platform/download_engine/connections.h"
#include "platform/download_engine/http_reply.h"
#include "platform/download_engine/socket_io.h"
#include "platform/download_engine/wire_text.h"
#include "platform/text.h"

namespace {
constexpr int MAX_REDIRECTS = 5;
constexpr std::size_t MAX_HEADER_BYTES = 64 * 1024;
// The largest chunk held until its framing is confirmed, far above what servers send
// (a few KiB to a few hundred); a larger claim is taken as broken framing, so that a
// server cannot make each worker hold what it likes.
constexpr uint64_t MAX_HELD_CHUNK = 8 * 1024 * 1024;

std::string trimmed(const std::string& text) {
  const std::size_t first = text.find_first_not_of(" \t");
  if (first == std::string::npos) return {};
  return text.substr(first, text.find_last_not_of(" \t") - first + 1);
}

// The path as it goes on the request line: GBK text becomes UTF-8, and every byte that
// may not stand there bare (spaces, controls, non-ASCII) is percent-encoded.
std::string request_target(const std::string& path) {
  const std::wstring wide = to_wide(path);
  std::string utf8(static_cast<std::size_t>(WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()),
                                                                 nullptr, 0, nullptr, nullptr)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, wide.data(), static_cast<int>(wide.size()), utf8.data(), static_cast<int>(utf8.size()),
                      nullptr, nullptr);
  static const char HEX[] = "0123456789ABCDEF";
  std::string out;
  for (const unsigned char c : utf8) {
    if (c <= ' ' || c >= 0x7F || c == '"' || c == '<' || c == '>' || c == '\\' || c == '^' || c == '`' || c == '{' ||
        c == '|' || c == '}') {
      out += '%';
      out += HEX[c >> 4];
      out += HEX[c & 15];
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Where a Location header points, from the address that answered it.
std::optional<Url> resolve_location(const Url& from, const std::string& location) {
  if (location.find("://") != std::string::npos) return parse_url(location);
  Url next = from;
  if (location.rfind("//", 0) == 0) return parse_url(from.scheme + ":" + location);
  if (location.rfind("/", 0) == 0) {
    next.path = location;
  } else {
    const std::string base = from.path.substr(0, from.path.find('?'));
    next.path = base.substr(0, base.rfind('/') + 1) + location;
  }
  return next;
}

struct ReplyHead {
  HttpReplyHeaders headers;
  std::string location;
  std::string transfer_encoding;
  std::string connection;
};

class SocketHttpConnection : public Connection {
 public:
  SocketHttpConnection(const Url& url, const ConnectionSettings& settings) : url_(url), settings_(settings) {}

  Result<RangeReply> request_range(int64_t start, int64_t end, const Validators& version) override {
    Url target = url_;
    for (int hop = 0; hop <= MAX_REDIRECTS; ++hop) {
      if (target.scheme != "http") return hand_over(target, start, end, version);
      ReplyHead head;
      // A kept connection the server has closed meanwhile fails at once; as with any
      // idempotent request, it is sent once more on a fresh connection.
      const bool kept = hop == 0 && kept_open_;
      std::optional<Failure> failure = exchange(target, start, end, version, head, kept);
      if (failure && kept && failure->kind == FailureKind::RETRY_CONNECTION) {
        head = ReplyHead{};
        failure = exchange(target, start, end, version, head, false);
      }
      if (failure) return *failure;
      server_closes_ = lower(head.connection).find("close") != std::string::npos;
      const int status = head.headers.status;
      if ((status == 301 || status == 302 || status == 303 || status == 307 || status == 308) && !head.location.empty()) {
        const std::optional<Url> next = resolve_location(target, head.location);
        if (!next) return stop_task(FailureReason::BAD_LOCATION);
        target = *next;
        redirected_ = true;
        continue;
      }
      chunked_ = lower(head.transfer_encoding).find("chunked") != std::string::npos;
      body_left_ = chunked_ ? -1 : to_int64(head.headers.content_length);
      return judge_http_reply(head.headers, start, end);
    }
    return stop_task(FailureReason::TOO_MANY_REDIRECTS);
  }

  Result<std::size_t> read(unsigned char* buffer, std::size_t size) override {
    if (delegate_) return delegate_->read(buffer, size);
    return chunked_ ? read_chunked(buffer, size) : read_plain(buffer, size);
  }

  bool read_waits_for_all() const override { return delegate_ ? delegate_->read_waits_for_all() : chunked_; }

  // A connection whose body was read to its end, to the address it was made for, serves
  // the worker's next request: a new connection costs about a dozen wineserver round
  // trips under Wine.
  bool reusable() const override {
    const bool body_read = chunked_ ? chunks_ended_ : body_left_ == 0;
    return !delegate_ && !redirected_ && !server_closes_ && body_read;
  }

  void close() override {
    kept_open_ = false;
    socket_.close();
    if (delegate_) delegate_->close();
  }

 private:
  Result<RangeReply> hand_over(const Url& target, int64_t start, int64_t end, const Validators& version) {
    auto connected = connect_http(target, settings_);
    if (auto* failure = std::get_if<Failure>(&connected)) return *failure;
    delegate_ = std::move(std::get<std::unique_ptr<Connection>>(connected));
    return delegate_->request_range(start, end, version);
  }

  // Sends one GET for the range and reads the reply's head.
  std::optional<Failure> exchange(const Url& target, int64_t start, int64_t end, const Validators& version,
                                  ReplyHead& head, bool kept) {
    if (has_line_break(target.path) || has_line_break(target.host) || has_line_break(settings_.user_agent) ||
        has_line_break(settings_.referer) || has_line_break(version.if_range()))
      return stop_task(FailureReason::BAD_REQUEST_TEXT);
    kept_open_ = false;
    chunked_ = chunks_ended_ = false;
    held_.clear();
    held_taken_ = 0;
    next_chunk_.reset();
    if (!kept && !socket_.connect(target.host, target.port, settings_.connect_timeout_ms, settings_.receive_timeout_ms))
      return retry(FailureReason::CONNECT_FAILED);
    const std::string host = target.port == 80 ? target.host : target.host + ":" + std::to_string(target.port);
    std::string request = "GET " + request_target(target.path) + " HTTP/1.1\r\nHost: " + host +
                          "\r\nUser-Agent: " + settings_.user_agent + "\r\nAccept: */*\r\n" +
                          range_headers(start, end, version);
    if (!settings_.referer.empty()) request += "Referer: " + settings_.referer + "\r\n";
    request += "\r\n";
    if (!socket_.send_all(request)) return retry(FailureReason::REQUEST_FAILED);
    // A head trickled in a byte at a time, each within the receive time-out, must not
    // hold the worker: the whole head comes within one time-out.
    socket_.watch_floor(SocketStream::Clock::duration::zero());
    socket_.set_deadline(SocketStream::Clock::now() + std::chrono::milliseconds(settings_.receive_timeout_ms));
    std::optional<Failure> failure = read_head(head);
    socket_.set_deadline(SocketStream::NO_DEADLINE);
    socket_.watch_floor(socket_.floor_window());
    kept_open_ = !failure;
    return failure;
  }

  std::optional<Failure> read_head(ReplyHead& head) {
    std::string line;
    if (!socket_.read_line(line, MAX_HEADER_BYTES)) return receive_failure();
    // "HTTP/1.1 206 Partial Content"
    const std::size_t space = line.find(' ');
    if (line.rfind("HTTP/", 0) != 0 || space == std::string::npos) return retry(FailureReason::REQUEST_FAILED);
    head.headers.status = static_cast<int>(to_int64(line.substr(space + 1, 3)));
    std::size_t total = line.size();
    for (;;) {
      if (!socket_.read_line(line, MAX_HEADER_BYTES)) return receive_failure();
      if ((total += line.size()) > MAX_HEADER_BYTES) return retry(FailureReason::CONNECTION_DROPPED);
      if (line.empty()) return std::nullopt;
      const std::size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      const std::string name = lower(trimmed(line.substr(0, colon)));
      const std::string value = trimmed(line.substr(colon + 1));
      if (name == "content-range") head.headers.content_range = value;
      if (name == "content-length") head.headers.content_length = value;
      if (name == "etag") head.headers.etag = value;
      if (name == "last-modified") head.headers.last_modified = value;
      if (name == "location") head.location = value;
      if (name == "transfer-encoding") head.transfer_encoding = value;
      if (name == "connection") head.connection = value;
    }
  }

  // A body with a length ends there; one without ends when the server closes.
  Result<std::size_t> read_plain(unsigned char* buffer, std::size_t size) {
    if (body_left_ == 0) return std::size_t{0};
    const std::size_t asked = body_left_ > 0 ? static_cast<std::size_t>(std::min<int64_t>(body_left_, size)) : size;
    const int got = socket_.read_some(buffer, asked);
    if (got < 0) return receive_failure();
    if (body_left_ > 0) body_left_ -= got;
    return static_cast<std::size_t>(got);
  }

  // Chunks: a hexadecimal size line, the bytes, CR LF; a size of 0 ends the body. A
  // chunk is handed out only once its framing is confirmed: the CR LF after it, and the
  // next chunk's size line after that. A size line that claims more than its chunk holds
  // would otherwise make the next chunk's framing file data; a CR LF alone can follow
  // such a claim by chance (one that ends just before the next size line's own CR LF).
  // A read fills all it asked for, across chunks, unless the body ends: given one chunk
  // a read, the worker's pacing took a body of many chunks for a slow one (a 64 MiB body
  // of 256 KiB chunks took minutes).
  Result<std::size_t> read_chunked(unsigned char* buffer, std::size_t size) {
    std::size_t given = 0;
    while (given < size) {
      if (held_taken_ == held_.size()) {
        if (chunks_ended_) break;
        if (auto failure = hold_next_chunk()) return *failure;
        if (held_.empty()) break;  // the last chunk
      }
      const std::size_t taken = std::min(size - given, held_.size() - held_taken_);
      std::memcpy(buffer + given, held_.data() + held_taken_, taken);
      held_taken_ += taken;
      given += taken;
    }
    return given;
  }

  // Receives the next chunk whole into held_ (empty after the last one, or when it failed).
  std::optional<Failure> hold_next_chunk() {
    held_.clear();
    held_taken_ = 0;
    std::optional<Failure> failure = receive_chunk();
    if (failure) held_.clear();
    return failure;
  }

  std::optional<Failure> receive_chunk() {
    if (!next_chunk_) {
      if (auto failure = read_chunk_size()) return failure;
    }
    std::string line;
    if (*next_chunk_ == 0) {  // then trailer lines up to an empty one
      while (socket_.read_line(line) && !line.empty()) {
      }
      chunks_ended_ = line.empty();
      return std::nullopt;
    }
    held_.resize(static_cast<std::size_t>(*next_chunk_));
    for (std::size_t got = 0; got < held_.size();) {
      const int now = socket_.read_some(held_.data() + got, held_.size() - got);
      if (now <= 0) return receive_failure();
      got += static_cast<std::size_t>(now);
    }
    if (!socket_.read_line(line) || !line.empty()) return receive_failure();
    return read_chunk_size();
  }

  // The next size line, into next_chunk_.
  std::optional<Failure> read_chunk_size() {
    next_chunk_.reset();
    std::string line;
    if (!socket_.read_line(line)) return receive_failure();
    uint64_t chunk = 0;
    const std::string digits = trimmed(line.substr(0, line.find(';')));
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), chunk, 16);
    if (error != std::errc() || end != digits.data() + digits.size() || chunk > MAX_HELD_CHUNK)
      return retry(FailureReason::CONNECTION_DROPPED);
    next_chunk_ = chunk;
    return std::nullopt;
  }

  // A receive failed: silent past the time-out or below the pace bounds, or dropped.
  Failure receive_failure() const { return receive_failed(socket_.timed_out()); }

  Url url_;
  ConnectionSettings settings_;
  SocketStream socket_;
  std::unique_ptr<Connection> delegate_;  // the HTTPS connection a redirect led to
  int64_t body_left_ = -1;                // -1: until the server closes
  bool chunked_ = false;
  bool chunks_ended_ = false;
  std::vector<unsigned char> held_;  // the chunk being handed out, its framing confirmed
  std::size_t held_taken_ = 0;       // how much of it was handed out
  std::optional<uint64_t> next_chunk_;  // the size line read after the held chunk
  bool kept_open_ = false;      // the socket is connected and its last reply's head was read
  bool server_closes_ = false;  // the last reply said "Connection: close"
  bool redirected_ = false;
};
}  // namespace

Result<std::unique_ptr<Connection>> connect_http_socket(const Url& url, const ConnectionSettings& settings) {
  return std::unique_ptr<Connection>(std::make_unique<SocketHttpConnection>(url, settings));
}
