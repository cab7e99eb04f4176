// FTP over Winsock: passive mode, binary, REST for ranges. WinINet's FTP cannot start
// a transfer at an offset, which every segment but the first needs.
#include <charconv>
#include <cstdio>

#include "platform/download_engine/connections.h"
#include "platform/download_engine/socket_io.h"
#include "platform/download_engine/wire_text.h"

namespace {
// Malformed escapes are not an error: "%41" becomes "A", while "%zz" or a "%4" cut off by the end
// of the text is copied through as it stands.
std::string percent_decoded(const std::string& text) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int value = 0;
    if (text[i] == '%' && i + 2 < text.size() && std::from_chars(&text[i + 1], &text[i + 3], value, 16).ptr == &text[i + 3]) {
      out.push_back(static_cast<char>(value));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

// The text is the reply's first line of four or more characters, code included, so a value after
// the code starts at index 4.
struct Reply {
  int code = 0;  // 0: the connection failed
  std::string text;
};

class FtpConnection : public Connection {
 public:
  FtpConnection(const Url& url, const ConnectionSettings& settings) : url_(url), settings_(settings) {
    // Dropping the leading slash makes the path relative to the login directory; "/%2Fpub/a" still
    // yields the absolute "/pub/a". The URL's path must not be empty, or substr throws.
    path_ = percent_decoded(url.path.substr(1));
    if (!url.user.empty()) {
      settings_.ftp_user = percent_decoded(url.user);
      settings_.ftp_password = percent_decoded(url.password);
    }
  }

  // Every text that goes into a command.
  bool has_unsafe_text() const {
    return has_line_break(path_) || has_line_break(settings_.ftp_user) || has_line_break(settings_.ftp_password);
  }

  Result<bool> log_in() {
    if (!control_.connect(url_.host, url_.port, settings_.connect_timeout_ms, settings_.receive_timeout_ms))
      return retry(FailureReason::CONNECT_FAILED);
    if (read_reply().code != 220) return retry(FailureReason::CONNECT_FAILED);
    Reply reply = command("USER " + settings_.ftp_user);
    if (reply.code == 331) reply = command("PASS " + settings_.ftp_password);
    if (reply.code != 230) return reply.code == 0 || reply.code / 100 == 4 ? retry(FailureReason::CONNECT_FAILED)
                                                                             : stop_task(FailureReason::LOGIN_REFUSED);
    if (command("TYPE I").code != 200) return retry(FailureReason::REQUEST_FAILED);
    return true;
  }

  // FTP has no validators; the version is not asked for. A transfer that REST placed
  // runs from start to the end of the file.
  Result<RangeReply> request_range(int64_t start, int64_t, const Validators&) override {
    RangeReply range;
    const Reply size = command("SIZE " + path_);
    if (size.code == 0) return retry(FailureReason::CONNECTION_DROPPED);
    if (size.code == 213) range.total = to_int64(size.text.substr(4));
    if (auto opened = open_data(); std::holds_alternative<Failure>(opened)) return std::get<Failure>(opened);
    char rest[40];
    std::snprintf(rest, sizeof(rest), "REST %lld", static_cast<long long>(start));
    range.partial = command(rest).code == 350;
    range.start = range.partial ? start : 0;
    range.end = range.total;
    const Reply retrieve = command("RETR " + path_);
    if (retrieve.code == 150 || retrieve.code == 125) {
      data_.watch_floor(data_.floor_window());
      return range;
    }
    if (retrieve.code == 0 || retrieve.code / 100 == 4) return retry(FailureReason::SERVER_ERROR);
    return stop_task(FailureReason::FILE_REFUSED);
  }

  Result<std::size_t> read(unsigned char* buffer, std::size_t size) override {
    const int got = data_.read_some(buffer, size);
    if (got < 0) return receive_failed(data_.timed_out());
    if (got == 0 && read_reply().code != 226) return retry(FailureReason::CONNECTION_DROPPED);
    return static_cast<std::size_t>(got);
  }

  void close() override {
    data_.close();
    control_.close();
  }

 private:
  // PASV gives the port; the address is always the control connection's host, so a
  // server cannot point the data connection elsewhere.
  Result<bool> open_data() {
    const Reply passive = command("PASV");
    const std::size_t open = passive.text.find('(');
    int numbers[6] = {};
    if (passive.code != 227 || open == std::string::npos ||
        std::sscanf(passive.text.c_str() + open, "(%d,%d,%d,%d,%d,%d)", &numbers[0], &numbers[1], &numbers[2],
                    &numbers[3], &numbers[4], &numbers[5]) != 6)
      return retry(FailureReason::REQUEST_FAILED);
    // The port comes as high and low byte: 19,137 means 19 * 256 + 137 = 5001.
    const int port = numbers[4] * 256 + numbers[5];
    if (!data_.connect(url_.host, port, settings_.connect_timeout_ms, settings_.receive_timeout_ms))
      return retry(FailureReason::CONNECT_FAILED);
    return true;
  }

  // Code 0 stands for a failed send as well as a failed read.
  Reply command(const std::string& line) {
    if (!control_.send_all(line + "\r\n")) return {};
    return read_reply();
  }

  // A reply is one line "ddd text" or lines from "ddd-" up to "ddd ".
  Reply read_reply() {
    Reply reply;
    // The limit keeps a server that never finishes its reply from holding the worker here forever.
    for (int lines = 0; lines < 1000; ++lines) {
      std::string line;
      if (!control_.read_line(line)) return {};
      if (line.size() < 4) continue;
      const int code = std::atoi(line.substr(0, 3).c_str());
      if (reply.code == 0) reply.text = line;
      // After "230-Welcome", only a line starting "230 " ends the reply; lines in between are
      // skipped, even if they begin with another code.
      if (line[3] == ' ' && (reply.code == 0 || code == reply.code)) {
        reply.code = code;
        return reply;
      }
      if (reply.code == 0) reply.code = code;
    }
    return {};
  }

  Url url_;
  ConnectionSettings settings_;
  std::string path_;
  SocketStream control_;
  SocketStream data_;
};
}  // namespace

Result<std::unique_ptr<Connection>> connect_ftp(const Url& url, const ConnectionSettings& settings) {
  auto connection = std::make_unique<FtpConnection>(url, settings);
  if (connection->has_unsafe_text()) return stop_task(FailureReason::BAD_REQUEST_TEXT);
  if (auto logged_in = connection->log_in(); std::holds_alternative<Failure>(logged_in)) return std::get<Failure>(logged_in);
  return std::unique_ptr<Connection>(std::move(connection));
}

void prepare_ftp_transport() { prepare_sockets(); }
