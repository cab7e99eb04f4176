#pragma once
// The owner of a WinINet handle (session, connection or request).
#include "platform/handle.h"
#include "platform/wininet_api.h"

// A handle exists only once WinINet has been loaded.
inline BOOL close_internet_handle(HINTERNET handle) { return wininet_api()->InternetCloseHandle(handle); }

using InternetHandle = OwnedHandle<HINTERNET, close_internet_handle>;
