// Stands in for the web browser in program tests: started by the shell's "open" action as
// `url_recorder RECORD_FILE ADDRESS`, it writes the address (GBK) into RECORD_FILE.
#include <windows.h>

#include <shellapi.h>

#include <string>

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 3) return 2;
  const std::wstring address = arguments[2];
  std::string bytes(address.size() * 2 + 1, '\0');
  bytes.resize(WideCharToMultiByte(936, 0, address.c_str(), static_cast<int>(address.size()), bytes.data(),
                                   static_cast<int>(bytes.size()), nullptr, nullptr));
  HANDLE file = CreateFileW(arguments[1], GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return 1;
  DWORD written = 0;
  WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  return 0;
}
