#include "platform/folders.h"

#include <windows.h>
#include <shlobj.h>

#include <vector>

#include "platform/handle.h"
#include "platform/text.h"

namespace {

BOOL CALLBACK disable_if_enabled(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

// The dialog itself disables only its owner; the program's other windows are disabled
// here, and exactly those that were enabled are enabled again afterwards.
class ProgramWindowsDisabled {
 public:
  ProgramWindowsDisabled() {
    EnumThreadWindows(GetCurrentThreadId(), disable_if_enabled, reinterpret_cast<LPARAM>(&disabled_));
  }
  ~ProgramWindowsDisabled() {
    for (HWND window : disabled_)
      if (IsWindow(window)) EnableWindow(window, TRUE);
  }
  ProgramWindowsDisabled(const ProgramWindowsDisabled&) = delete;
  ProgramWindowsDisabled& operator=(const ProgramWindowsDisabled&) = delete;

 private:
  std::vector<HWND> disabled_;
};

}  // namespace

bool folder_exists(const std::string& path) {
  const DWORD attributes = GetFileAttributesW(to_wide(path).c_str());
  return attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY);
}

std::string browse_for_folder(const std::string& title) {
  // Taken before the windows are disabled: a disabled window is no longer the active one.
  const HWND owner = GetActiveWindow();
  const std::wstring wide_title = to_wide(title);
  BROWSEINFOW info{};
  info.hwndOwner = owner;
  info.lpszTitle = wide_title.c_str();
  info.ulFlags = BIF_RETURNONLYFSDIRS | BIF_EDITBOX;
  CoTaskMemory<PIDLIST_ABSOLUTE> chosen;
  {
    const ProgramWindowsDisabled disabled;
    chosen.reset(SHBrowseForFolderW(&info));
  }
  if (owner && IsWindow(owner)) SetActiveWindow(owner);
  wchar_t path[MAX_PATH] = L"";
  if (!chosen || !SHGetPathFromIDListW(chosen.get(), path)) return {};
  return to_gbk(path);
}
