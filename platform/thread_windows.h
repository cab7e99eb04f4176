#pragma once
// While a message box or a modal window shows, every other window of the program is
// disabled, also one that opens meanwhile (a timer's handler runs inside the box's loop);
// the program's windows all belong to the UI thread.
#include <windows.h>

#include <utility>
#include <vector>

class ThreadWindowsDisabled {
 public:
  // Disables each enabled top-level window of the calling thread except `except`, and
  // remembers which window was active.
  explicit ThreadWindowsDisabled(HWND except = nullptr);
  ThreadWindowsDisabled(const ThreadWindowsDisabled&) = delete;
  ThreadWindowsDisabled& operator=(const ThreadWindowsDisabled&) = delete;
  // Enables exactly those windows again (one that was disabled before stays disabled)
  // and gives the window that was active the foreground back, which the system cannot
  // do itself while that window is still disabled as the box or modal window goes.
  ~ThreadWindowsDisabled();

  // A window created while one lives is disabled too, and enabled again when the outermost
  // one ends: an inner box may close while the outer one still shows.
  static void include_new_window(HWND window);

 private:
  HWND except_;
  HWND active_;
  std::vector<HWND> disabled_;
};
