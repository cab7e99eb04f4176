#pragma once
// Running a routine on the UI thread from any thread, for work that must not overlap
// with the UI thread's own handlers (window contents, and the program state they use).
#include <functional>

// Makes the calling thread the UI thread. The window toolkit calls it when it loads its
// first window; it must have run before another thread calls run_on_ui_thread.
void prepare_ui_thread_calls();

// Runs routine on the UI thread and gives its result. On the UI thread it runs at once;
// from another thread the caller waits until the UI thread has run it, which the UI
// thread does whenever it serves messages (its message loop, a message box's or a modal
// window's loop). Before prepare_ui_thread_calls, or once the UI thread can no longer
// be reached, routine does not run and the result is 0.
int run_on_ui_thread(const std::function<int()>& routine);
