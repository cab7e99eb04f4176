#include "platform/single_instance.h"

#include <windows.h>

#include <charconv>
#include <vector>

#include "platform/files.h"
#include "platform/handle.h"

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

// A handle is 32 bits that the system hands out as it likes: written unsigned, so that
// one with its top bit set is digits too.
void write_window_handle_file(const std::string& path, std::intptr_t handle) {
  write_file(path, std::to_string(static_cast<uint32_t>(handle)));
}

// The leading decimal digits only: a blank or a sign in front gives no number, and so do
// more digits than a handle holds. The file sits in a folder anyone can write to, and a
// handle takes ten digits: one far longer is nobody's handle, and is not read.
std::intptr_t read_window_handle_file(const std::string& path) {
  constexpr std::size_t MOST_BYTES = 4096;
  const std::string text = to_text(read_file_within(path, MOST_BYTES).value_or(ByteBuffer{}));
  uint32_t handle = 0;
  if (std::from_chars(text.data(), text.data() + text.size(), handle).ec != std::errc{}) return 0;
  return static_cast<std::intptr_t>(handle);
}
