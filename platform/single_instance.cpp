#include "platform/single_instance.h"

#include <windows.h>

#include <vector>

#include "platform/files.h"
#include "platform/handle.h"
#include "platform/number_reading.h"

namespace {

// The handles the program keeps for its whole life; closed only as the process ends.
std::vector<ScopedHandle>& kept_handles() {
  static std::vector<ScopedHandle> handles;
  return handles;
}

}  // namespace

bool open_named_event(const std::string& name) {
  ScopedHandle event(OpenEventA(EVENT_ALL_ACCESS, FALSE, name.c_str()));
  if (!event) return false;
  kept_handles().push_back(std::move(event));
  return true;
}

void create_named_event(const std::string& name) {
  ScopedHandle event(CreateEventA(nullptr, FALSE, FALSE, name.c_str()));
  if (event) kept_handles().push_back(std::move(event));
}

void show_window_normal(std::intptr_t handle) {
  if (handle != 0) ShowWindow(reinterpret_cast<HWND>(handle), SW_SHOWNORMAL);
}

void write_window_handle_file(const std::string& path, std::intptr_t handle) {
  write_file(path, std::to_string(handle));
}

std::intptr_t read_window_handle_file(const std::string& path) { return to_int(to_text(read_file(path))); }
