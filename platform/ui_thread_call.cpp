#include "platform/ui_thread_call.h"

#include <windows.h>

#include <atomic>

namespace {

constexpr wchar_t CALL_WINDOW_CLASS[] = L"QingshengUiThreadCalls";
constexpr UINT WM_RUN_ROUTINE = WM_APP + 1;

std::atomic<HWND> call_window{nullptr};
std::atomic<DWORD> ui_thread{0};

LRESULT CALLBACK call_window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_RUN_ROUTINE) return (*reinterpret_cast<const std::function<int()>*>(lparam))();
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

}  // namespace

void prepare_ui_thread_calls() {
  if (call_window.load()) return;
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = call_window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.lpszClassName = CALL_WINDOW_CLASS;
  RegisterClassExW(&window_class);
  // A message-only window: never shown, never enumerated with the program's windows.
  HWND window = CreateWindowExW(0, CALL_WINDOW_CLASS, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                GetModuleHandleW(nullptr), nullptr);
  if (!window) return;
  ui_thread = GetCurrentThreadId();
  call_window = window;
}

int run_on_ui_thread(const std::function<int()>& routine) {
  if (GetCurrentThreadId() == ui_thread.load()) return routine();
  HWND window = call_window.load();
  if (!window) return 0;
  // A sent message is served only by the window's own thread, and only while that thread
  // takes messages: in its message loop, or in the loop of a message box, a modal window
  // or the folder dialog that one of its handlers has open. So the routine never runs
  // alongside the UI thread's own code, but it may run while such a handler waits.
  return static_cast<int>(SendMessageW(window, WM_RUN_ROUTINE, 0, reinterpret_cast<LPARAM>(&routine)));
}
