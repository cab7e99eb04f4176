/*
 * Prepares the process and ends it in one of two ways, with the registered exit routine or without
 * it. Both set the ending flag first, so program_is_ending is already true while the exit routine
 * runs.
 */
#include "platform/runtime.h"

#include <windows.h>
#include <objbase.h>

#include "platform/text.h"

namespace {
void (*exit_routine)() = nullptr;
bool ending = false;

std::wstring module_file_name() {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    // A path that does not fit is cut and reported with the full buffer size, so only a smaller
    // length is complete; a failure returns 0 and gives an empty path.
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(path.size() * 2);
  }
}

std::wstring module_directory() {
  std::wstring path = module_file_name();
  const auto slash = path.find_last_of(L"\\/");
  return slash == std::wstring::npos ? std::wstring() : path.substr(0, slash);
}

void run_exit_routine_once() {
  ending = true;
  if (auto routine = exit_routine) {
    // Cleared before the call, so a routine that itself calls exit_process is not entered again.
    exit_routine = nullptr;
    routine();
  }
}
}  // namespace

void init_runtime() {
  SetCurrentDirectoryW(module_directory().c_str());
  OleInitialize(nullptr);
}

std::string program_directory() { return to_gbk(module_directory()); }
std::string program_file_name() { return to_gbk(module_file_name()); }

void register_exit_routine(void (*routine)()) { exit_routine = routine; }

void exit_process(int exit_code) {
  run_exit_routine_once();
  ExitProcess(static_cast<UINT>(exit_code));
}

void end_process_now(int exit_code) {
  ending = true;
  TerminateProcess(GetCurrentProcess(), static_cast<UINT>(exit_code));
  ExitProcess(static_cast<UINT>(exit_code));  // not reached
}

bool program_is_ending() { return ending; }
