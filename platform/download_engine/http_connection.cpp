// HTTPS through WinINet: it brings TLS (the system's certificate store and Schannel)
// and redirects. WinINet is loaded with the first HTTPS connection, when its per-server
// connection cap is lifted for the process; every request bypasses its cache, so
// segments never share or wait for a connection and nothing of a download lands in the
// Internet cache. Plain HTTP goes over the engine's own sockets (http_socket_connection.cpp).
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstring>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "platform/download_engine/connections.h"
#include "platform/download_engine/engine_thread.h"
#include "platform/download_engine/http_reply.h"
#include "platform/download_engine/pace_bounds.h"
#include "platform/internet_handle.h"
#include "platform/text.h"

namespace {

// Wine's WinINet bounds neither a TLS handshake nor a reply that trickles in (its receive
// time-out is for silence only), and there closing a handle does not end a call blocked
// on it: seen, the call went on until the server closed the connection. So the blocking
// calls of a connection run on a call thread, and the worker waits for each only up to a
// deadline. A call left behind ends by itself later and touches nothing but its thread's
// own state: its result and its read buffer, never the worker's. Idle call threads are
// kept for later connections, since every HTTPS request is a connection of its own and
// each would otherwise make a thread and a read buffer anew (see FetchState::buffer).
class CallThread {
 public:
  using Call = std::function<void(CallThread&)>;

  // A thread for the calls of one connection of a task, whose calls left behind left
  // counts; nothing while MAX_LEFT_BEHIND of them still run, or when no thread can be made. A server that never answers
  // nor closes keeps each such call, and its thread, for as long as it likes: attempt
  // after attempt would pile them up until the process ran out of room for threads.
  static std::shared_ptr<CallThread> take(std::shared_ptr<std::atomic<int>> left) {
    if (*left >= MAX_LEFT_BEHIND) return nullptr;
    std::shared_ptr<CallThread> thread;
    {
      std::lock_guard lock(pool().mutex);
      if (!pool().idle.empty()) {
        thread = std::move(pool().idle.back());
        pool().idle.pop_back();
      }
    }
    if (!thread) {
      thread = std::make_shared<CallThread>();
      if (!start_engine_thread(EngineThread::CALL, [thread] { thread->serve(); })) return nullptr;
    }
    thread->left_count_ = std::move(left);
    return thread;
  }

  // Kept for the next connection, unless it was left behind in a call or enough are kept.
  static void give_back(std::shared_ptr<CallThread> thread) {
    if (thread->left_) return;
    std::lock_guard lock(pool().mutex);
    if (pool().idle.size() < MAX_IDLE) {
      pool().idle.push_back(std::move(thread));
      return;
    }
    thread->state_ = LEFT;  // it ends at once
    SetEvent(thread->go_.get());
  }

  // Runs call on the thread; false when it has not returned in time: within ms, or, with
  // then_ms, within ms until the call has connected to the server (connected()) and
  // within then_ms from there. The thread is then left behind: it takes no more calls
  // and ends once the call has returned.
  bool run(Call call, DWORD ms, DWORD then_ms = 0) {
    call_ = std::move(call);
    ResetEvent(connected_.get());
    state_ = QUEUED;
    SetEvent(go_.get());
    const HANDLE waits[] = {done_.get(), connected_.get()};
    DWORD waited = WaitForMultipleObjects(then_ms > 0 ? 2 : 1, waits, FALSE, ms);
    if (waited == WAIT_OBJECT_0 + 1) waited = WaitForSingleObject(done_.get(), then_ms);
    if (waited == WAIT_OBJECT_0) return true;
    abandoned_ = true;  // counted before the thread can see that it was left
    ++*left_count_;
    if (state_.exchange(LEFT) == IDLE) {  // it returned just now
      abandoned_ = false;
      --*left_count_;
      state_ = IDLE;
      WaitForSingleObject(done_.get(), INFINITE);
      return true;
    }
    left_ = true;
    return false;
  }

  // Told by WinINet, on this thread, that the call's connection is made.
  static void CALLBACK on_status(HINTERNET, DWORD_PTR context, DWORD status, void*, DWORD) {
    if (status == INTERNET_STATUS_CONNECTED_TO_SERVER && context)
      SetEvent(reinterpret_cast<CallThread*>(context)->connected_.get());
  }

  // What the last call gave.
  BOOL ok = FALSE;
  DWORD error = 0;
  DWORD got = 0;
  std::vector<unsigned char> buffer;

 private:
  enum State { IDLE, QUEUED, RUNNING, LEFT };
  // A task's most connections (MAX_CONNECTIONS): each idle thread keeps a read buffer of
  // up to a worker's read size.
  static constexpr std::size_t MAX_IDLE = 16;
  // Of one task: far more than a sound server ever leaves (none: only a call past its
  // deadline is left), few enough that their stacks take a small part of the process's
  // room even with several tasks on such servers.
  static constexpr int MAX_LEFT_BEHIND = 32;

  struct Pool {
    std::mutex mutex;
    std::vector<std::shared_ptr<CallThread>> idle;
  };
  // Never destroyed: call threads left behind may still run while the process exits.
  static Pool& pool() {
    static Pool* const instance = new Pool;
    return *instance;
  }

  void serve() {
    for (;;) {
      WaitForSingleObject(go_.get(), INFINITE);
      int queued = QUEUED;
      if (!state_.compare_exchange_strong(queued, RUNNING)) return end();  // left before it began, or not kept
      call_(*this);
      int running = RUNNING;
      if (!state_.compare_exchange_strong(running, IDLE)) return end();  // left behind while it ran
      SetEvent(done_.get());
    }
  }

  void end() {
    if (abandoned_) --*left_count_;
  }

  ScopedHandle go_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  ScopedHandle done_{CreateEventW(nullptr, FALSE, FALSE, nullptr)};
  ScopedHandle connected_{CreateEventW(nullptr, TRUE, FALSE, nullptr)};
  Call call_;
  std::atomic<int> state_{IDLE};
  std::atomic<bool> abandoned_{false};  // left in a call, and so counted in left_count_
  std::shared_ptr<std::atomic<int>> left_count_;  // the calls left behind of the task it serves
  bool left_ = false;  // the worker's side only
};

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
    if (!calls_) return retry(FailureReason::CONNECT_FAILED);  // too many calls left behind, or no thread
    session_.reset(inet_->InternetOpenW(to_wide(settings_.user_agent).c_str(), INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
    if (!session_) return give_up(FailureReason::CONNECT_FAILED);
    DWORD connect_ms = static_cast<DWORD>(settings_.connect_timeout_ms);
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    inet_->InternetSetOptionW(session_.get(), INTERNET_OPTION_CONNECT_TIMEOUT, &connect_ms, sizeof(connect_ms));
    inet_->InternetSetOptionW(session_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    // Tells the call thread when the connection is made, where the TLS handshake's bound begins.
    inet_->InternetSetStatusCallbackW(session_.get(), CallThread::on_status);
    server_.reset(inet_->InternetConnectW(session_.get(), to_wide(url_.host).c_str(), static_cast<INTERNET_PORT>(url_.port),
                                   nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
    if (!server_) return retry(FailureReason::CONNECT_FAILED);
    return true;
  }

  Result<RangeReply> request_range(int64_t start, int64_t end, const Validators& version) override {
    const std::wstring referer = to_wide(settings_.referer);
    const DWORD flags = REQUEST_FLAGS | (url_.scheme == "https" ? INTERNET_FLAG_SECURE : 0);
    request_.reset(inet_->HttpOpenRequestW(server_.get(), L"GET", to_wide(url_.path).c_str(), nullptr,
                                    referer.empty() ? nullptr : referer.c_str(), nullptr, flags,
                                    reinterpret_cast<DWORD_PTR>(calls_.get())));
    if (!request_) return retry(FailureReason::REQUEST_FAILED);
    // Wine's WinINet takes the receive time-out on the request, not on the session.
    DWORD receive_ms = static_cast<DWORD>(settings_.receive_timeout_ms);
    inet_->InternetSetOptionW(request_.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, &receive_ms, sizeof(receive_ms));
    inet_->InternetSetOptionW(request_.get(), INTERNET_OPTION_SEND_TIMEOUT, &receive_ms, sizeof(receive_ms));
    // No keep-alive: each request is a connection of its own, read to its end or
    // dropped when the task stops.
    const std::wstring header = to_wide(range_headers(start, end, version) + "Connection: close\r\n");
    inet_->HttpAddRequestHeadersW(request_.get(), header.c_str(), static_cast<DWORD>(-1), HTTP_ADDREQ_FLAG_ADD | HTTP_ADDREQ_FLAG_REPLACE);
    // The connect within its time-out, then the TLS handshake and the whole head
    // (pace_bounds.h).
    const auto send = [inet = inet_, request = request_.get()](CallThread& thread) {
      thread.ok = send_request(inet, request);
      thread.error = thread.ok ? 0 : GetLastError();
    };
    if (!calls_->run(send, static_cast<DWORD>(settings_.connect_timeout_ms),
                     static_cast<DWORD>(2 * settings_.receive_timeout_ms)))
      return retry(FailureReason::TIMED_OUT);
    if (!calls_->ok) {
      if (is_certificate_error(calls_->error)) return stop_task(FailureReason::CONNECT_FAILED);
      return retry(is_timeout(calls_->error) ? FailureReason::TIMED_OUT : FailureReason::CONNECT_FAILED);
    }
    floor_ms_ = static_cast<DWORD>(BODY_FLOOR_TIMEOUTS * settings_.receive_timeout_ms);
    return reply_to(start, end);
  }

  // A blocking InternetReadFile returns only when the whole amount asked for has come
  // (or the body ended); the worker's pacing decides how much that is. (Asking
  // InternetQueryDataAvailable first was tried: under Wine it reports a few KiB at a
  // time and cut throughput thirtyfold.) It is read in pieces of about a second of the
  // pace the last one showed (the first the body floor's bytes), and a piece that has
  // not come within the floor's window is a stall: the body has slowed to a trickle.
  Result<std::size_t> read(unsigned char* buffer, std::size_t size) override {
    std::size_t total = 0;
    while (total < size) {
      const DWORD piece = static_cast<DWORD>(std::min(size - total, next_piece_));
      const auto began = std::chrono::steady_clock::now();
      if (auto failure = read_piece(piece)) return *failure;
      std::memcpy(buffer + total, calls_->buffer.data(), calls_->got);
      total += calls_->got;
      const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
      next_piece_ = static_cast<std::size_t>(std::max<double>(BODY_FLOOR_BYTES, calls_->got / std::max(seconds, 1e-4)));
      if (calls_->got < piece) break;  // the body has ended
    }
    return total;
  }

  bool read_waits_for_all() const override { return true; }

  // Closing the handles ends a call left behind on Windows; under Wine it goes on.
  void close() override {
    request_.reset();
    server_.reset();
    session_.reset();
  }

  ~HttpConnection() override {
    close();
    if (calls_) CallThread::give_back(std::move(calls_));
  }

 private:
  std::optional<Failure> read_piece(DWORD piece) {
    if (calls_->buffer.size() < piece) calls_->buffer.resize(piece);
    const auto read = [inet = inet_, request = request_.get(), piece](CallThread& thread) {
      DWORD got = 0;
      thread.ok = inet->InternetReadFile(request, thread.buffer.data(), piece, &got);
      thread.error = thread.ok ? 0 : GetLastError();
      thread.got = got;
    };
    if (!calls_->run(read, floor_ms_)) return retry(FailureReason::TIMED_OUT);
    if (!calls_->ok) return receive_failed(is_timeout(calls_->error));
    return std::nullopt;
  }

  // WinINet keeps connections in a pool shared by every session of the process; one
  // that the server has closed meanwhile fails at once with "aborted" or "reset". As
  // with any idempotent request, it is sent once more, on a fresh connection.
  static bool send_request(const WinInetApi* inet, HINTERNET request) {
    if (inet->HttpSendRequestW(request, nullptr, 0, nullptr, 0)) return true;
    const DWORD error = GetLastError();
    if (error != ERROR_INTERNET_CONNECTION_ABORTED && error != ERROR_INTERNET_CONNECTION_RESET) return false;
    return inet->HttpSendRequestW(request, nullptr, 0, nullptr, 0);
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
  std::shared_ptr<CallThread> calls_ = CallThread::take(settings_.calls_left_behind);
  std::size_t next_piece_ = BODY_FLOOR_BYTES;  // the most the next piece of a read asks for
  DWORD floor_ms_ = 0;                         // the body floor's window
};
}  // namespace

Result<std::unique_ptr<Connection>> connect_http(const Url& url, const ConnectionSettings& settings) {
  auto connection = std::make_unique<HttpConnection>(url, settings);
  if (auto opened = connection->open(); std::holds_alternative<Failure>(opened)) return std::get<Failure>(opened);
  return std::unique_ptr<Connection>(std::move(connection));
}
