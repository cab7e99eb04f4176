#include "platform/thread_windows.h"

namespace {

// The first of the nested instances, which lives the longest.
thread_local ThreadWindowsDisabled* outermost = nullptr;

BOOL CALLBACK disable_if_enabled(HWND window, LPARAM state_address) {
  // The pair is a local of the constructor, still alive here because EnumThreadWindows returns
  // only after the last callback.
  auto& [except, disabled] = *reinterpret_cast<std::pair<HWND, std::vector<HWND>*>*>(state_address);
  if (window != except && IsWindowEnabled(window)) {
    EnableWindow(window, FALSE);
    disabled->push_back(window);
  }
  return TRUE;
}

}  // namespace

ThreadWindowsDisabled::ThreadWindowsDisabled(HWND except) : except_(except), active_(GetActiveWindow()) {
  std::pair<HWND, std::vector<HWND>*> state{except, &disabled_};
  EnumThreadWindows(GetCurrentThreadId(), disable_if_enabled, reinterpret_cast<LPARAM>(&state));
  if (!outermost) outermost = this;
}

ThreadWindowsDisabled::~ThreadWindowsDisabled() {
  if (outermost == this) outermost = nullptr;
  for (HWND window : disabled_)
    if (IsWindow(window)) EnableWindow(window, TRUE);
  if (active_ && active_ != except_ && IsWindow(active_)) SetForegroundWindow(active_);
}

void ThreadWindowsDisabled::include_new_window(HWND window) {
  if (!outermost || !IsWindowEnabled(window)) return;
  EnableWindow(window, FALSE);
  outermost->disabled_.push_back(window);
}
