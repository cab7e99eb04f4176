// HTTP and HTTPS through WinINet: it brings TLS (the system's certificate store and
// Schannel) and redirects. Its per-server connection cap is lifted once for
// the process and every request bypasses its cache, so segments never share or wait
// for a connection and nothing of a download lands in the Internet cache.
#include <windows.h>
#include <wininet.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>

#include "platform/download_engine/connections.h"
#include "platform/handle.h"
#include "platform/text.h"

namespace {
using InternetHandle = OwnedHandle<HINTERNET, InternetCloseHandle>;

constexpr DWORD REQUEST_FLAGS = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

constexpr std::size_t SMALLEST_READ = 4 * 1024;
constexpr std::size_t FIRST_READ = 16 * 1024;
constexpr auto FAST_READ = std::chrono::milliseconds(20);
constexpr auto SLOW_READ = std::chrono::milliseconds(100);

bool is_timeout(DWORD error) { return error == ERROR_INTERNET_TIMEOUT || error == WSAETIMEDOUT; }

bool is_certificate_error(DWORD error) {
  return error == ERROR_INTERNET_INVALID_CA || error == ERROR_INTERNET_SEC_CERT_CN_INVALID ||
         error == ERROR_INTERNET_SEC_CERT_DATE_INVALID || error == ERROR_INTERNET_SEC_CERT_ERRORS ||
         error == ERROR_INTERNET_SEC_INVALID_CERT || error == ERROR_INTERNET_SEC_CERT_REVOKED;
}

std::wstring query_text(HINTERNET request, DWORD what) {
  wchar_t buffer[256];
  DWORD size = sizeof(buffer);
  DWORD index = 0;
  if (!HttpQueryInfoW(request, what, buffer, &size, &index)) return {};
  return std::wstring(buffer, size / sizeof(wchar_t));
}

int64_t to_int64(const std::string& text, int64_t fallback) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end != text.data() ? value : fallback;
}

// "bytes first-last/total" (total may be "*", then -1).
bool parse_content_range(const std::string& text, int64_t& first, int64_t& last, int64_t& total) {
  const std::size_t space = text.find(' '), dash = text.find('-'), slash = text.find('/');
  if (space == std::string::npos || dash == std::string::npos || slash == std::string::npos) return false;
  first = to_int64(text.substr(space + 1, dash - space - 1), -1);
  last = to_int64(text.substr(dash + 1, slash - dash - 1), -1);
  total = to_int64(text.substr(slash + 1), -1);
  return first >= 0 && last >= first && (total < 0 || last < total);
}

// The last byte a 206 must carry when start to end (exclusive, -1 open) was asked: the
// range, cut at the end of the file.
int64_t expected_last(int64_t end, int64_t total, int64_t last) {
  if (end < 0) return total >= 0 ? total - 1 : last;
  return (total >= 0 ? std::min(end, total) : end) - 1;
}

class HttpConnection : public Connection {
 public:
  HttpConnection(const Url& url, const ConnectionSettings& settings) : url_(url), settings_(settings) {}

  Result<bool> open() {
    session_.reset(InternetOpenW(to_wide(settings_.user_agent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session_) return give_up(FailureReason::CONNECT_FAILED);
    DWORD connect_ms = static_cast<DWORD>(settings_.connect_timeout_ms);
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    InternetSetOptionW(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof(connect_ms));
    InternetSetOptionW(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    server_.reset(InternetConnectW(session_.get(), to_wide(url_.host).c_str(), static_cast<INTERNET_PORT>(url_.port),
                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!server_) return retry(FailureReason::CONNECT_FAILED);
    return true;
  }

  Result<RangeReply> request_range(int64_t start, int64_t end, const Validators& version) override {
    const std::wstring referer = to_wide(settings_.referer);
    const DWORD flags = REQUEST_FLAGS | (url_.scheme == "https" ? INTERNET_FLAG_SECURE : 0);
    request_.reset(HttpOpenRequestW(server_.get(), L"GET", to_wide(url_.path).c_str(), nullptr,
                                    referer.empty() ? nullptr : referer.c_str(), nullptr, flags, 0));
    if (!request_) return retry(FailureReason::REQUEST_FAILED);
    // Wine's WinINet takes the receive time-out on the request, not on the session.
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    InternetSetOptionW(request_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    InternetSetOptionW(request_.get(), INTERNET_OPTION_SEND_TIMEOUT, &receive_ms, sizeof(receive_ms));
    char range[80];
    if (end < 0)
      std::snprintf(range, sizeof(range), "Range: bytes=%lld-\r\n", static_cast<long long>(start));
    else
      std::snprintf(range, sizeof(range), "Range: bytes=%lld-%lld\r\n", static_cast<long long>(start),
                    static_cast<long long>(end - 1));
    // No keep-alive: each run is one long request, so reusing a connection gains
    // nothing, and a run that ends early (split, stop) leaves the rest of its body
    // unread, which would have to be read away before the connection could serve again.
    // If-Range makes a server whose file has changed answer with the whole new version
    // (200) instead of a range of it, which the task then sees as a change.
    const std::string if_range = version.if_range();
    const std::string version_header = if_range.empty() ? "" : "If-Range: " + if_range + "\r\n";
    const std::wstring header = to_wide(std::string(range) + version_header + "Connection: close\r\n");
    HttpAddRequestHeadersW(request_.get(), header.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    if (!send_request()) {
      const DWORD error = GetLastError();
      if (is_certificate_error(error)) return stop_task(FailureReason::CONNECT_FAILED);
      return retry(is_timeout(error) ? FailureReason::TIMED_OUT : FailureReason::CONNECT_FAILED);
    }
    return reply_to(start, end);
  }

  // A blocking InternetReadFile returns only when the whole amount asked for has come
  // (or the body ended), so a fixed large read would hold a slow connection for seconds
  // and a fixed small one costs a call per few KiB. The amount asked for follows the
  // connection's pace: doubled while reads come back quickly, halved when one is slow.
  // (Asking InternetQueryDataAvailable first was tried: under Wine it reports a few KiB
  // at a time and cut throughput thirtyfold.)
  Result<std::size_t> read(unsigned char* buffer, std::size_t size) override {
    const DWORD asked = static_cast<DWORD>(std::min<std::size_t>(block_, size));
    const auto started = std::chrono::steady_clock::now();
    DWORD got = 0;
    if (!InternetReadFile(request_.get(), buffer, asked, &got))
      return retry(is_timeout(GetLastError()) ? FailureReason::TIMED_OUT : FailureReason::CONNECTION_DROPPED);
    const auto took = std::chrono::steady_clock::now() - started;
    if (took < FAST_READ) block_ = std::min<std::size_t>(block_ * 2, size);
    if (took > SLOW_READ) block_ = std::max<std::size_t>(block_ / 2, SMALLEST_READ);
    return static_cast<std::size_t>(got);
  }

  void close() override {
    request_.reset();
    server_.reset();
    session_.reset();
  }

 private:
  // WinINet keeps connections in a pool shared by every session of the process; one
  // that the server has closed meanwhile fails at once with "aborted" or "reset". As
  // with any idempotent request, it is sent once more, on a fresh connection.
  bool send_request() {
    if (HttpSendRequestW(request_.get(), nullptr, 0, nullptr, 0)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNET_CONNECTION_ABORTED && error != ERROR_INTERNET_CONNECTION_RESET) return false;
    return HttpSendRequestW(request_.get(), nullptr, 0, nullptr, 0);
  }

  // Only a 206 for exactly the range asked, or a 200 (the whole file from 0) is a reply
  // the task can judge; anything else is a failed attempt or a refusal.
  Result<RangeReply> reply_to(int64_t start, int64_t end) {
    DWORD status = 0, size = sizeof(status), index = 0;
    if (!HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index))
      return retry(FailureReason::REQUEST_FAILED);
    RangeReply reply;
    reply.validators = {header_text(HTTP_QUERY_ETAG), header_text(HTTP_QUERY_LAST_MODIFIED)};
    const int64_t length = to_int64(header_text(HTTP_QUERY_CONTENT_LENGTH), -1);
    if (status == 206) {
      int64_t last = 0;
      if (!parse_content_range(header_text(HTTP_QUERY_CONTENT_RANGE), reply.start, last, reply.total) ||
          reply.start != start || last != expected_last(end, reply.total, last) ||
          (length >= 0 && length != last - reply.start + 1))
        return retry(FailureReason::RANGE_REFUSED);
      reply.partial = true;
      reply.end = last + 1;
      return reply;
    }
    if (status == 200) {
      reply.end = reply.total = length;
      return reply;
    }
    if (status >= 500 || status == 408 || status == 429 || status == 416) return retry(FailureReason::SERVER_ERROR);
    return stop_task(FailureReason::NOT_FOUND);
  }

  std::string header_text(DWORD what) const { return to_gbk(query_text(request_.get(), what)); }

  Url url_;
  ConnectionSettings settings_;
  InternetHandle session_;
  InternetHandle server_;
  InternetHandle request_;
  std::size_t block_ = FIRST_READ;
};
}  // namespace

Result<std::unique_ptr<Connection>> connect_http(const Url& url, const ConnectionSettings& settings) {
  auto connection = std::make_unique<HttpConnection>(url, settings);
  if (auto opened = connection->open(); std::holds_alternative<Failure>(opened)) return std::get<Failure>(opened);
  return std::unique_ptr<Connection>(std::move(connection));
}

void prepare_http_transport() {
  // Far above any task's connection count (which the engine caps at 16 per task).
  DWORD connections = 1024;
  InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof(connections));
  InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &connections, sizeof(connections));
}
