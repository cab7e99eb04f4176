#pragma once
// While a message box or a modal window shows, every other window of the program is
// disabled; the program's windows all belong to the UI thread.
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

 private:
  HWND except_;
  HWND active_;
  std::vector<HWND> disabled_;
};
