// HTTPS through WinINet: it brings TLS (the system's certificate store and Schannel)
// and redirects. WinINet is loaded with the first HTTPS connection, when its per-server
// connection cap is lifted for the process; every request bypasses its cache, so
// segments never share or wait for a connection and nothing of a download lands in the
// Internet cache. Plain HTTP goes over the engine's own sockets (http_socket_connection.cpp).
#include "platform/download_engine/connections.h"
#include "platform/download_engine/http_reply.h"
#include "platform/internet_handle.h"
#include "platform/text.h"

namespace {

constexpr DWORD REQUEST_FLAGS = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_RELOAD | INTERNET_FLAG_PRAGMA_NOCACHE |
                                INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_UI | INTERNET_FLAG_IGNORE_REDIRECT_TO_HTTPS;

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
  if (!wininet_api()->HttpQueryInfoW(request, what, buffer, &size, &index)) return {};
  return std::wstring(buffer, size / sizeof(wchar_t));
}

// WinINet, loaded with the first HTTPS connection, when its per-server connection cap is
// lifted for the process (far above any task's connection count, which the engine caps
// at 16 per task).
const WinInetApi* https_wininet() {
  static const WinInetApi* const api = [] {
    const WinInetApi* loaded = wininet_api();
    if (loaded) {
      DWORD connections = 1024;
      loaded->InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_SERVER, &connections, sizeof(connections));
      loaded->InternetSetOptionW(nullptr, INTERNET_OPTION_MAX_CONNS_PER_1_0_SERVER, &connections, sizeof(connections));
    }
    return loaded;
  }();
  return api;
}

class HttpConnection : public Connection {
 public:
  HttpConnection(const Url& url, const ConnectionSettings& settings) : url_(url), settings_(settings) {}

  Result<bool> open() {
    if (!inet_) return give_up(FailureReason::CONNECT_FAILED);
    session_.reset(inet_->InternetOpenW(to_wide(settings_.user_agent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session_) return give_up(FailureReason::CONNECT_FAILED);
    DWORD connect_ms = static_cast<DWORD>(settings_.connect_timeout_ms);
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    inet_->InternetSetOptionW(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof(connect_ms));
    inet_->InternetSetOptionW(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    server_.reset(inet_->InternetConnectW(session_.get(), to_wide(url_.host).c_str(), static_cast<INTERNET_PORT>(url_.port),
                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!server_) return retry(FailureReason::CONNECT_FAILED);
    return true;
  }

  Result<RangeReply> request_range(int64_t start, int64_t end, const Validators& version) override {
    const std::wstring referer = to_wide(settings_.referer);
    const DWORD flags = REQUEST_FLAGS | (url_.scheme == "https" ? INTERNET_FLAG_SECURE : 0);
    request_.reset(inet_->HttpOpenRequestW(server_.get(), L"GET", to_wide(url_.path).c_str(), nullptr,
                                    referer.empty() ? nullptr : referer.c_str(), nullptr, flags, 0));
    if (!request_) return retry(FailureReason::REQUEST_FAILED);
    // Wine's WinINet takes the receive time-out on the request, not on the session.
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    inet_->InternetSetOptionW(request_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    inet_->InternetSetOptionW(request_.get(), INTERNET_OPTION_SEND_TIMEOUT, &receive_ms, sizeof(receive_ms));
    // No keep-alive: each request is a connection of its own, read to its end or
    // dropped when the task stops.
    const std::wstring header = to_wide(range_headers(start, end, version) + "Connection: close\r\n");
    inet_->HttpAddRequestHeadersW(request_.get(), header.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    if (!send_request()) {
      const DWORD error = GetLastError();
      if (is_certificate_error(error)) return stop_task(FailureReason::CONNECT_FAILED);
      return retry(is_timeout(error) ? FailureReason::TIMED_OUT : FailureReason::CONNECT_FAILED);
    }
    return reply_to(start, end);
  }

  // A blocking InternetReadFile returns only when the whole amount asked for has come
  // (or the body ended); the worker's pacing decides how much that is. (Asking
  // InternetQueryDataAvailable first was tried: under Wine it reports a few KiB at a
  // time and cut throughput thirtyfold.)
  Result<std::size_t> read(unsigned char* buffer, std::size_t size) override {
    DWORD got = 0;
    if (!inet_->InternetReadFile(request_.get(), buffer, static_cast<DWORD>(size), &got))
      return retry(is_timeout(GetLastError()) ? FailureReason::TIMED_OUT : FailureReason::CONNECTION_DROPPED);
    return static_cast<std::size_t>(got);
  }

  bool read_waits_for_all() const override { return true; }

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
    if (inet_->HttpSendRequestW(request_.get(), nullptr, 0, nullptr, 0)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNET_CONNECTION_ABORTED && error != ERROR_INTERNET_CONNECTION_RESET) return false;
    return inet_->HttpSendRequestW(request_.get(), nullptr, 0, nullptr, 0);
  }

  Result<RangeReply> reply_to(int64_t start, int64_t end) {
    DWORD status = 0, size = sizeof(status), index = 0;
    if (!inet_->HttpQueryInfoW(request_.get(), HTTP_QUERY_STATUS_CODE | HTTP_QUERY_FLAG_NUMBER, &status, &size, &index))
      return retry(FailureReason::REQUEST_FAILED);
    const HttpReplyHeaders headers{static_cast<int>(status), header_text(HTTP_QUERY_CONTENT_RANGE),
                                   header_text(HTTP_QUERY_CONTENT_LENGTH), header_text(HTTP_QUERY_ETAG),
                                   header_text(HTTP_QUERY_LAST_MODIFIED)};
    return judge_http_reply(headers, start, end);
  }

  std::string header_text(DWORD what) const { return to_gbk(query_text(request_.get(), what)); }

  const WinInetApi* inet_ = https_wininet();
  Url url_;
  ConnectionSettings settings_;
  InternetHandle session_;
  InternetHandle server_;
  InternetHandle request_;
};
}  // namespace

Result<std::unique_ptr<Connection>> connect_http(const Url& url, const ConnectionSettings& settings) {
  auto connection = std::make_unique<HttpConnection>(url, settings);
  if (auto opened = connection->open(); std::holds_alternative<Failure>(opened)) return std::get<Failure>(opened);
  return std::unique_ptr<Connection>(std::move(connection));
}
