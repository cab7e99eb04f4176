// Stands in for the web browser (or the application or folder window the shell opens) in
// program tests: started by the shell's "open" action as `url_recorder RECORD_FILE ADDRESS`,
// it writes the address (GBK) into RECORD_FILE.
#include <windows.h>

#include <shellapi.h>

#include <algorithm>
#include <string>
#include <string_view>

namespace {

// What follows the first two arguments of the command line, without the quotes around it.
// The shell puts the address in as it is; CommandLineToArgvW would take the "\" that ends
// a folder's path, just before the closing quote, for an escape of that quote.
std::wstring rest_after_two_arguments(std::wstring_view line) {
  const auto skip_blanks = [&] { line.remove_prefix(std::min(line.find_first_not_of(L' '), line.size())); };
  for (int skipped = 0; skipped < 2; ++skipped) {
    skip_blanks();
    const std::size_t end = !line.empty() && line.front() == L'"' ? line.find(L'"', 1) : line.find(L' ');
    line.remove_prefix(end == std::wstring_view::npos ? line.size() : end + 1);
  }
  skip_blanks();
  if (line.size() >= 2 && line.front() == L'"' && line.back() == L'"') line = line.substr(1, line.size() - 2);
  return std::wstring(line);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  int count = 0;
  wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
  if (!arguments || count < 3) return 2;
  const std::wstring address = rest_after_two_arguments(GetCommandLineW());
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
