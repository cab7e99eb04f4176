/*
 * Lists the fixed drives by testing each letter's bit in the system's drive mask, then the type of
 * its root.
 */
#include "platform/drives.h"

#include <windows.h>

std::vector<std::string> list_drives(int kind) {
  std::vector<std::string> drives;
  if (kind != DRIVE_KIND_FIXED) return drives;
  const DWORD present = GetLogicalDrives();
  for (int letter = 0; letter < 26; ++letter) {
    // Bit 0 is A, so bit 2 gives "C:".
    if (!(present & (1u << letter))) continue;
    const std::string name{static_cast<char>('A' + letter), ':'};
    const wchar_t root[] = {static_cast<wchar_t>(L'A' + letter), L':', L'\\', L'\0'};
    if (GetDriveTypeW(root) == DRIVE_FIXED) drives.push_back(name);
  }
  return drives;
}
