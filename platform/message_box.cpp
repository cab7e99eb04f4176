#include "platform/message_box.h"

#include <windows.h>

#include <cwchar>
#include <utility>

#include "platform/text.h"
#include "platform/thread_windows.h"

namespace {

// Wine's message box leaves MB_TOPMOST without effect (its window never gets
// WS_EX_TOPMOST), so a box that must stay on top is put there by the program, whether
// or not it ever becomes the active window. A hook on every window-procedure call
// (WH_CALLWNDPROCRET, to catch WM_INITDIALOG) did that first, but it ran some 400
// times while Wine built one box, each a wineserver round trip, and doubled the time
// to the usage prompt. A CBT hook runs a few times per box instead: the box is the
// first top-level dialog window created after the hook is set, and the next CBT call (its
// first control being created, the focus set, its activation) comes once the box's
// own creation is complete, which is when it is put on top.
// The hook lives only for one box of this thread.
struct TopmostHook {
  HHOOK hook = nullptr;
  HWND box = nullptr;
};
thread_local TopmostHook topmost;

LRESULT CALLBACK put_box_on_top(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND && !topmost.box) {
    const auto* created = reinterpret_cast<const CBT_CREATEWNDW*>(lparam);
    const auto window = reinterpret_cast<HWND>(wparam);
    wchar_t class_name[8] = {};
    if (!(created->lpcs->style & WS_CHILD) && GetClassNameW(window, class_name, 8) && wcscmp(class_name, L"#32770") == 0)
      topmost.box = window;
  } else if (code >= 0 && topmost.box && IsWindow(topmost.box)) {
    SetWindowPos(std::exchange(topmost.box, nullptr), HWND_TOPMOST, 0, 0, 0, 0,
                 SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
    UnhookWindowsHookEx(std::exchange(topmost.hook, nullptr));
  }
  return CallNextHookEx(nullptr, code, wparam, lparam);
}

}  // namespace

int message_box(const std::string& text, unsigned style, const std::string& caption) {
  UINT flags = MB_SETFOREGROUND;
  flags |= (style & MESSAGE_BOX_YES_NO) ? MB_YESNO : MB_OK;
  if (style & MESSAGE_BOX_TOPMOST) flags |= MB_TOPMOST;
  int answer;
  {
    const ThreadWindowsDisabled others;
    if (style & MESSAGE_BOX_TOPMOST) {
      topmost = {};
      topmost.hook = SetWindowsHookExW(WH_CBT, put_box_on_top, nullptr, GetCurrentThreadId());
    }
    answer = MessageBoxW(nullptr, to_wide(text).c_str(), to_wide(caption).c_str(), flags);
    if (topmost.hook) UnhookWindowsHookEx(std::exchange(topmost.hook, nullptr));
    topmost.box = nullptr;
  }
  switch (answer) {
    case IDYES: return MESSAGE_ANSWER_YES;
    case IDNO: return MESSAGE_ANSWER_NO;
    default: return MESSAGE_ANSWER_OK;
  }
}
