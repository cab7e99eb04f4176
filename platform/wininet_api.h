#pragma once
// WinINet, loaded with the first video lookup or HTTPS download (see system_library.h).
#include <windows.h>
#include <wininet.h>

struct WinInetApi {
  decltype(&::InternetOpenW) InternetOpenW;
  decltype(&::InternetConnectW) InternetConnectW;
  decltype(&::InternetCrackUrlW) InternetCrackUrlW;
  decltype(&::InternetSetOptionW) InternetSetOptionW;
  decltype(&::InternetQueryDataAvailable) InternetQueryDataAvailable;
  decltype(&::InternetReadFile) InternetReadFile;
  decltype(&::InternetCloseHandle) InternetCloseHandle;
  decltype(&::InternetSetStatusCallbackW) InternetSetStatusCallbackW;
  decltype(&::HttpOpenRequestW) HttpOpenRequestW;
  decltype(&::HttpAddRequestHeadersW) HttpAddRequestHeadersW;
  decltype(&::HttpSendRequestW) HttpSendRequestW;
  decltype(&::HttpQueryInfoW) HttpQueryInfoW;
};

// Loaded by the first call, from whichever thread; nullptr when the DLL or one of the
// functions cannot be had, so that a caller fails as it would on a failed first call.
const WinInetApi* wininet_api();
