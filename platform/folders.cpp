#include "platform/folders.h"

#include "platform/handle.h"
#include "platform/shell_api.h"
#include "platform/text.h"
#include "platform/thread_windows.h"

bool folder_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string browse_for_folder(const std::string& title) {
  const ShellApi* shell = shell_api();
  if (!shell) return {};
  // Taken before the windows are disabled: a disabled window is no longer the active one.
  const HWND owner = GetActiveWindow();
  const std::wstring wide_title = to_wide(title);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
  CoTaskMemory<PIDLIST_ABSOLUTE> chosen;
  {
    // The dialog disables only its owner; the program's other windows are disabled here.
    const ThreadWindowsDisabled disabled;
    chosen.reset(shell->SHBrowseForFolderW(&info));
  }
  wchar_t path[MAX_PATH] = L"";
  if (!chosen || !shell->SHGetPathFromIDListW(chosen.get(), path)) return {};
  return to_gbk(path);
}
