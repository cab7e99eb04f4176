#include "platform/message_box.h"

#include <windows.h>

#include <utility>
#include <vector>

#include "platform/text.h"

namespace {

// The windows of this thread that are enabled now, so that exactly those are enabled
// again afterwards (a window that was disabled before stays disabled).
BOOL CALLBACK disable_if_enabled(HWND window, LPARAM list) {
  if (IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    reinterpret_cast<std::vector<HWND>*>(list)->push_back(window);
  }
  return TRUE;
}

std::vector<HWND> disable_thread_windows() {
  std::vector<HWND> disabled;
  EnumThreadWindows(GetCurrentThreadId(), disable_if_enabled, reinterpret_cast<LPARAM>(&disabled));
  return disabled;
}

// Wine's message box leaves MB_TOPMOST without effect (its window never gets
// WS_EX_TOPMOST), so a box that must stay on top is put there as its dialog initialises,
// whether or not it ever becomes the active window.
// The hook lives only for one box of this thread.
thread_local HHOOK topmost_hook = nullptr;

LRESULT CALLBACK put_box_on_top(int code, WPARAM wparam, LPARAM lparam) {
  const auto* call = reinterpret_cast<const CWPRETSTRUCT*>(lparam);
  if (code == HC_ACTION && call->message == WM_INITDIALOG) {
    SetWindowPos(call->hwnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UnhookWindowsHookEx(std::exchange(topmost_hook, nullptr));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int message_box(const std::string& text, unsigned style, const std::string& caption) {
  UINT flags = MB_SETFOREGROUND;
  flags |= (style & MESSAGE_BOX_YES_NO) ? MB_YESNO : MB_OK;
  if (style & MESSAGE_BOX_TOPMOST) flags |= MB_TOPMOST;
  // The box takes the foreground; when it goes, the window that was active gets it back,
  // which the system cannot do itself because that window was still disabled then.
  const HWND active = GetActiveWindow();
  const std::vector<HWND> disabled = disable_thread_windows();
  if (style & MESSAGE_BOX_TOPMOST)
    topmost_hook = SetWindowsHookExW(WH_CALLWNDPROCRET, put_box_on_top, nullptr, GetCurrentThreadId());
  const int answer = MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), flags);
  if (topmost_hook) UnhookWindowsHookEx(std::exchange(topmost_hook, nullptr));
  for (HWND window : disabled)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  if (active && IsWindow(active)) SetForegroundWindow(active);
  switch (answer) {
    case IDYES: return MESSAGE_ANSWER_YES;
    case IDNO: return MESSAGE_ANSWER_NO;
    default: return MESSAGE_ANSWER_OK;
  }
}
