/*
 * Redirects the shell's "open" on http addresses to the recorder program by replacing the default
 * value of a machine-wide registry key. The constructor reads the old command before writing its
 * own, and the destructor puts it back. Any old record file is deleted first, so the existence of
 * the file means that an address has been recorded since.
 */
#include "tests/program/driver/web_page_recorder.h"

#include "platform/files.h"
#include "platform/text.h"

namespace program_driver {
namespace {

// The shell's command for "open" on http addresses, where a browser would be registered.
constexpr wchar_t HTTP_OPEN_COMMAND_KEY[] = L"Software\\Classes\\http\\shell\\open\\command";

// No value tells a key without a default apart from one whose default is empty; the destructor
// treats the two differently.
std::optional<std::wstring> read_default_value(HKEY key) {
  DWORD type = 0, size = 0;
  if (RegQueryValueExW(key, nullptr, nullptr, &type, nullptr, &size) != ERROR_SUCCESS) return std::nullopt;
  // Registry strings may lack a terminator. The extra zero character makes sure that the search
  // below finds one.
  std::wstring value(size / sizeof(wchar_t) + 1, L'\0');
  RegQueryValueExW(key, nullptr, nullptr, &type, reinterpret_cast<BYTE*>(value.data()), &size);
  value.resize(value.find(L'\0'));
  return value;
}

void write_default_value(HKEY key, const std::wstring& value) {
  // The size is in bytes and includes the terminator: "ab" is stored as 6 bytes.
  RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                 static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
}

}  // namespace

WebPageRecorder::WebPageRecorder(std::string record_file) : record_file_(std::move(record_file)) {
  delete_file(record_file_);
  if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, HTTP_OPEN_COMMAND_KEY, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key_,
                      nullptr) != ERROR_SUCCESS)
    throw DriverError("cannot open the shell's http command in the registry");
  previous_command_ = read_default_value(key_);
  const std::string recorder = path_from_environment("QS_URL_RECORDER");
  // The shell puts the address in place of %1; the quotes keep paths with spaces whole.
  write_default_value(key_, L"\"" + to_wide(recorder) + L"\" \"" + to_wide(record_file_) + L"\" \"%1\"");
}

WebPageRecorder::~WebPageRecorder() {
  if (previous_command_)
    write_default_value(key_, *previous_command_);
  else
    RegDeleteValueW(key_, nullptr);
  RegCloseKey(key_);
}

std::optional<std::string> WebPageRecorder::opened_address() const {
  if (!file_exists(record_file_)) return std::nullopt;
  const ByteBuffer bytes = read_file(record_file_);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace program_driver
