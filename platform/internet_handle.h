#pragma once
// The owner of a WinINet handle (session, connection or request).
#include <windows.h>
#include <wininet.h>

#include "platform/handle.h"

using InternetHandle = OwnedHandle<HINTERNET, InternetCloseHandle>;
