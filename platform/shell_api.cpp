/*
 * Builds a table of shell32.dll functions on first use and hands out a pointer to it.
 */
#include "platform/shell_api.h"

#include <optional>

#include "platform/system_library.h"

const ShellApi* shell_api() {
  // Initialized once even when threads race, and the outcome is kept: after a failure, later calls
  // give nullptr without trying again.
  static const std::optional<ShellApi> api = []() -> std::optional<ShellApi> {
    const HMODULE module = load_system_library(L"shell32.dll");
    if (!module) return std::nullopt;
    ShellApi functions{};
    // One missing function rejects the whole table, so callers need not test single pointers.
    if (!find_function(module, "ShellExecuteW", functions.ShellExecuteW) ||
        !find_function(module, "SHBrowseForFolderW", functions.SHBrowseForFolderW) ||
        !find_function(module, "SHGetPathFromIDListW", functions.SHGetPathFromIDListW))
      return std::nullopt;
    return functions;
  }();
  return api ? &*api : nullptr;
}
