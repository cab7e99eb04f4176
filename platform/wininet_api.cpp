#include "platform/wininet_api.h"

#include <optional>

#include "platform/system_library.h"

const WinInetApi* wininet_api() {
  static const std::optional<WinInetApi> api = []() -> std::optional<WinInetApi> {
    const HMODULE module = load_system_library(L"wininet.dll");
    if (!module) return std::nullopt;
    WinInetApi functions{};
#define FIND(name) find_function(module, #name, functions.name)
    const bool found = FIND(InternetOpenW) && FIND(InternetConnectW) && FIND(InternetCrackUrlW) &&
                       FIND(InternetSetOptionW) && FIND(InternetQueryDataAvailable) && FIND(InternetReadFile) &&
                       FIND(InternetCloseHandle) && FIND(InternetSetStatusCallbackW) && FIND(HttpOpenRequestW) &&
                       FIND(HttpAddRequestHeadersW) &&
                       FIND(HttpSendRequestW) && FIND(HttpQueryInfoW);
#undef FIND
    if (!found) return std::nullopt;
    return functions;
  }();
  return api ? &*api : nullptr;
}
