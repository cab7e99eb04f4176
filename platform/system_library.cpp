/*
 * Loads a DLL by its full path in the system folder, which leaves the DLL search order out of it.
 */
#include "platform/system_library.h"

#include <string>

HMODULE load_system_library(const wchar_t* file_name) {
  wchar_t folder[MAX_PATH];
  const UINT length = GetSystemDirectoryW(folder, MAX_PATH);
  // When the buffer is too small, the returned length is the size needed, not the size written.
  if (length == 0 || length >= MAX_PATH) return nullptr;
  const std::wstring path = std::wstring(folder, length) + L"\\" + file_name;
  return LoadLibraryW(path.c_str());
}
