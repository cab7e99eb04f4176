#include "platform/http_get.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "platform/internet_handle.h"
#include "platform/text.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr wchar_t USER_AGENT[] = L"Mozilla/4.0 (compatible; MSIE 6.0; Windows NT 5.0)";
constexpr DWORD READ_CHUNK = 16 * 1024;

struct Address {
  std::wstring host;
  INTERNET_PORT port = 0;
  std::wstring object;  // path and query, as given
  bool secure = false;
};

// Splits the address without decoding or escaping anything, so the query reaches the
// server as the caller wrote it.
bool crack_address(const std::wstring& address, Address& out) {
  URL_COMPONENTSW parts{};
  parts.dwStructSize = sizeof parts;
  parts.dwHostNameLength = parts.dwUrlPathLength = parts.dwExtraInfoLength = 1;
  if (!wininet_api()->InternetCrackUrlW(address.c_str(), static_cast<DWORD>(address.size()), 0, &parts)) return false;
  if (parts.nScheme != INTERNET_SCHEME_HTTP && parts.nScheme != INTERNET_SCHEME_HTTPS) return false;
  if (!parts.lpszHostName || parts.dwHostNameLength == 0) return false;
  out.host.assign(parts.lpszHostName, parts.dwHostNameLength);
  out.port = parts.nPort;
  out.secure = parts.nScheme == INTERNET_SCHEME_HTTPS;
  if (parts.lpszUrlPath) out.object.assign(parts.lpszUrlPath, parts.dwUrlPathLength);
  if (parts.lpszExtraInfo) out.object.append(parts.lpszExtraInfo, parts.dwExtraInfoLength);
  if (out.object.empty()) out.object = L"/";
  return true;
}

// A request line cannot hold spaces or control characters, and a line break in the path
// would end the request line and let the rest pass for headers of the caller's making:
// those few are percent-encoded, everything else goes as given.
std::wstring request_target(const std::wstring& object) {
  static constexpr wchar_t HEX[] = L"0123456789ABCDEF";
  std::wstring target;
  for (const wchar_t c : object) {
    if (c <= L' ' || c == 0x7F) {
      target += L'%';
      target += HEX[(c >> 4) & 0xF];
      target += HEX[c & 0xF];
    } else {
      target += c;
    }
  }
  return target;
}

void set_limit(HINTERNET handle, DWORD option, DWORD milliseconds) {
  wininet_api()->InternetSetOptionW(handle, option, &milliseconds, sizeof milliseconds);
}

// What the request thread and the waiting caller share. The caller may stop waiting and
// go; the thread then finds `abandoned` set and ends at its next step.
struct Transfer {
  std::mutex mutex;
  std::condition_variable finished_signal;
  ByteBuffer body;
  bool finished = false;
  bool abandoned = false;

  // Adds read bytes; false once the caller has gone.
  bool append(const unsigned char* bytes, DWORD count) {
    const std::lock_guard lock(mutex);
    if (abandoned) return false;
    body.insert(body.end(), bytes, bytes + count);
    return true;
  }
  void finish() {
    {
      const std::lock_guard lock(mutex);
      finished = true;
    }
    finished_signal.notify_one();
  }
};

void run_request(const Address& target, Clock::time_point read_deadline, Transfer& transfer) {
  const WinInetApi& inet = *wininet_api();
  const InternetHandle session(inet.InternetOpenW(USER_AGENT, INTERNET_OPEN_TYPE_DIRECT, nullptr, nullptr, 0));
  if (!session) return;
  set_limit(session.get(), INTERNET_OPTION_CONNECT_TIMEOUT, HTTP_GET_CONNECT_TIMEOUT_MS);
  set_limit(session.get(), INTERNET_OPTION_CONNECT_RETRIES, 1);
  set_limit(session.get(), INTERNET_OPTION_SEND_TIMEOUT, HTTP_GET_RECEIVE_TIMEOUT_MS);
  set_limit(session.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, HTTP_GET_RECEIVE_TIMEOUT_MS);
  const InternetHandle connection(
      inet.InternetConnectW(session.get(), target.host.c_str(), target.port, nullptr, nullptr, INTERNET_SERVICE_HTTP, 0, 0));
  if (!connection) return;

  // Always from the server, never into the cache; one request per connection. A redirect
  // is a reply like any other: its body is the result, and where it points is not asked.
  DWORD flags = INTERNET_FLAG_RELOAD | INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_PRAGMA_NOCACHE |
                INTERNET_FLAG_NO_UI | INTERNET_FLAG_NO_COOKIES | INTERNET_FLAG_NO_AUTO_REDIRECT;
  if (target.secure) flags |= INTERNET_FLAG_SECURE;
  const wchar_t* accept[] = {L"*/*", nullptr};
  const InternetHandle request(inet.HttpOpenRequestW(connection.get(), L"GET", request_target(target.object).c_str(),
                                                L"HTTP/1.0", nullptr, accept, flags, 0));
  if (!request) return;
  // A request keeps its own limits: it takes none over from its session.
  set_limit(request.get(), INTERNET_OPTION_RECEIVE_TIMEOUT, HTTP_GET_RECEIVE_TIMEOUT_MS);
  set_limit(request.get(), INTERNET_OPTION_SEND_TIMEOUT, HTTP_GET_RECEIVE_TIMEOUT_MS);
  if (!inet.HttpSendRequestW(request.get(), nullptr, 0, nullptr, 0)) return;

  // Whatever the status, the body is the answer. A read asks only for what has arrived,
  // since InternetReadFile waits until its whole buffer is filled: a trickling server
  // would otherwise hold the thread far past the deadline.
  std::vector<unsigned char> chunk(READ_CHUNK);
  for (std::size_t total = 0; total < HTTP_GET_MAX_BODY_BYTES && Clock::now() < read_deadline;) {
    DWORD available = 0;
    if (!inet.InternetQueryDataAvailable(request.get(), &available, 0, 0) || available == 0) break;
    const DWORD wanted =
        static_cast<DWORD>(std::min<std::size_t>({available, READ_CHUNK, HTTP_GET_MAX_BODY_BYTES - total}));
    DWORD got = 0;
    if (!inet.InternetReadFile(request.get(), chunk.data(), wanted, &got) || got == 0) break;
    total += got;
    if (!transfer.append(chunk.data(), got)) break;
  }
}

}  // namespace

// The request runs on a thread of its own while the caller waits for it, up to the hard
// limit. Wine's WinINet was seen to leave the connect limit aside: a host that never
// answers the connection attempt held the request for over two minutes, the system's own
// connect retries. A thread still caught there when the caller gives up ends by itself
// once the system gives up; it holds nothing of the caller's.
ByteBuffer http_get_bytes(const std::string& address) {
  const auto start = Clock::now();
  if (!wininet_api()) return {};
  Address target;
  if (!crack_address(to_wide(address), target)) return {};

  auto transfer = std::make_shared<Transfer>();
  const auto read_deadline = start + std::chrono::milliseconds(HTTP_GET_READ_DEADLINE_MS);
  try {
    std::thread([target, read_deadline, transfer] {
      run_request(target, read_deadline, *transfer);
      transfer->finish();
    }).detach();
  } catch (const std::system_error&) {
    return {};  // no thread to be had: a failed request
  }
  std::unique_lock lock(transfer->mutex);
  transfer->finished_signal.wait_until(lock, start + std::chrono::milliseconds(HTTP_GET_GIVE_UP_MS),
                                       [&] { return transfer->finished; });
  transfer->abandoned = true;
  return std::move(transfer->body);
}
