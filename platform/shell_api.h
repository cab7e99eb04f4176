#pragma once
// The shell's functions that the program uses, loaded with the first folder dialog or
// shell action (see system_library.h).
#include <windows.h>
#include <shellapi.h>
#include <shlobj.h>

struct ShellApi {
  decltype(&::ShellExecuteW) ShellExecuteW;
  decltype(&::SHBrowseForFolderW) SHBrowseForFolderW;
  decltype(&::SHGetPathFromIDListW) SHGetPathFromIDListW;
};

// Loaded by the first call; nullptr when shell32.dll or one of the functions cannot be had.
const ShellApi* shell_api();
