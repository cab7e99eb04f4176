/*
 * Runs a copied program as a separate process and watches it from outside. The process handle
 * tells whether it is still running and how it ended, while the process id picks its windows out
 * of those on the desktop. Windows are looked up afresh on every query, so the waiting methods
 * poll until a caption turns up or the process ends. A process still running when its object is
 * destroyed is terminated.
 */
#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {
namespace {

// Carries the wanted process id into the EnumWindows callback and the matching windows back out,
// through the single LPARAM.
struct WindowSearch {
  DWORD process_id;
  std::vector<Window> found;
};

BOOL CALLBACK collect_process_window(HWND window, LPARAM search_pointer) {
  auto* search = reinterpret_cast<WindowSearch*>(search_pointer);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner == search->process_id && IsWindowVisible(window)) search->found.emplace_back(window);
  // TRUE keeps the enumeration going; a process may own several windows.
  return TRUE;
}

}  // namespace

ProgramUnderTest::ProgramUnderTest(ScopedHandle process, DWORD process_id)
    : process_(std::move(process)), process_id_(process_id) {}

// The working directory stays the test's own: the program must find its folder itself.
ProgramUnderTest ProgramUnderTest::start(const ProgramFolder& folder) {
  const std::wstring executable = to_wide(folder.executable());
  // The quotes keep a path with spaces together as one argument. CreateProcessW may write into its
  // command line, hence a modifiable string.
  std::wstring command_line = L"\"" + executable + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION started{};
  if (!CreateProcessW(executable.c_str(), command_line.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr,
                      &startup, &started))
    throw DriverError("cannot start " + folder.executable() + " (error " + std::to_string(GetLastError()) + ")");
  // The thread handle is not needed and is closed at once; the process handle passes to the
  // ScopedHandle.
  CloseHandle(started.hThread);
  return ProgramUnderTest(ScopedHandle(started.hProcess), started.dwProcessId);
}

ProgramUnderTest::~ProgramUnderTest() {
  if (process_ && running()) {
    TerminateProcess(process_.get(), 1);
    // TerminateProcess returns before the process is gone, so wait up to five seconds for its real
    // end.
    WaitForSingleObject(process_.get(), 5000);
  }
}

// A zero timeout asks without waiting: a process handle is signalled once the process has ended.
bool ProgramUnderTest::running() const { return WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT; }

std::vector<Window> ProgramUnderTest::windows() const {
  WindowSearch search{process_id_, {}};
  EnumWindows(collect_process_window, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

std::optional<Window> ProgramUnderTest::find_window(const std::string& caption) const {
  for (const Window& window : windows())
    if (window.text() == caption) return window;
  return std::nullopt;
}

Window ProgramUnderTest::wait_for_window(const std::string& caption, Duration timeout) const {
  std::optional<Window> found;
  // The end of the program stops the wait too, so a crash at startup is reported at once and not
  // after the full timeout.
  wait_until([&] { return (found = find_window(caption)).has_value() || !running(); }, timeout);
  if (found) return *found;
  std::string seen;
  for (const Window& window : windows()) seen += " \"" + window.text() + "\"";
  throw DriverError("no window \"" + caption + "\" appeared" + (running() ? "" : " (the program has ended)") +
                    "; its windows:" + seen);
}

MessageBoxWindow ProgramUnderTest::wait_for_message_box(const std::string& caption, Duration timeout) const {
  const Window window = wait_for_window(caption, timeout);
  if (window.class_name() != "#32770")
    throw DriverError("\"" + caption + "\" is a window of class " + window.class_name() + ", not a message box");
  return MessageBoxWindow(window.handle());
}

std::optional<DWORD> ProgramUnderTest::wait_for_exit(Duration timeout) const {
  if (WaitForSingleObject(process_.get(), static_cast<DWORD>(timeout.count())) != WAIT_OBJECT_0) return std::nullopt;
  // The code is read after the process has ended; before that the system would answer
  // STILL_ACTIVE.
  DWORD code = 0;
  GetExitCodeProcess(process_.get(), &code);
  return code;
}

}  // namespace program_driver
