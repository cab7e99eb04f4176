/*
 * Runs shell actions through the ShellExecuteW pointer of shell_api's table; without the table
 * both public functions give false.
 */
#include "platform/shell.h"

#include "platform/shell_api.h"
#include "platform/text.h"

namespace {
bool shell_action(const wchar_t* verb, const std::string& target) {
  const ShellApi* shell = shell_api();
  if (!shell) return false;
  const auto result = reinterpret_cast<INT_PTR>(
      shell->ShellExecuteW(nullptr, verb, to_wide(target).c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  // ShellExecuteW reports success by a value above 32; smaller values are error codes.
  return result > 32;
}
}  // namespace

bool open_web_page(const std::string& url) { return shell_action(L"open", url); }

bool shell_execute(const std::string& path) { return shell_action(nullptr, path); }
