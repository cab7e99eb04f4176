#pragma once
// What the task-list benchmarks share: the main window loaded with nothing bound (the
// benchmark calls the refresh itself), a clock in milliseconds, and a serving loop.
#include <windows.h>

#include <algorithm>
#include <span>
#include <vector>

#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

std::span<const Binding> main_window_bindings() { return {}; }

inline double now_ms() {
  static LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER counter;
  QueryPerformanceCounter(&counter);
  return static_cast<double>(counter.QuadPart) * 1000.0 / static_cast<double>(frequency.QuadPart);
}

inline void serve_pending_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&message);
    DispatchMessageW(&message);
  }
}

inline double median(std::vector<double> values) {
  if (values.empty()) return 0;
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}
