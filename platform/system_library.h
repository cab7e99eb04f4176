#pragma once
// System DLLs loaded when first needed instead of imported. Under Wine an imported DLL
// costs every start its load and that of the DLLs it pulls in: WinINet and the shell
// together added about a tenth to the time to the first window, yet only a video lookup,
// an HTTPS download, the folder dialog and the shell's actions use them. (mingw's
// delay-load import libraries do not work for 32-bit programs, hence these tables.)
#include <windows.h>

// The DLL of that name from the system folder, never from the program's folder or the
// current one; nullptr when it cannot be loaded. It stays loaded for the process.
HMODULE load_system_library(const wchar_t* file_name);

// The exported function name of module as a pointer of the type of function; false, and
// function nullptr, when the module does not export it.
template <typename Function>
bool find_function(HMODULE module, const char* name, Function& function) {
  function = reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
  return function != nullptr;
}
