/*
 * Redirects one extension's machine-wide file class to a recorder program, and puts the earlier
 * class back afterwards. The constructor deletes any old record, saves the extension's current
 * class, registers the recorder's open command under a class of its own and points the extension
 * at it. The destructor undoes this from previous_class_, and opened_file() reads what the
 * recorder wrote.
 */
#include "tests/program/driver/file_open_recorder.h"

#include "platform/files.h"
#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {
namespace {

constexpr wchar_t RECORDED_CLASS[] = L"QingshengTestRecordedFile";
constexpr wchar_t RECORDED_CLASS_KEY[] = L"Software\\Classes\\QingshengTestRecordedFile";

std::optional<std::wstring> key_default(const std::wstring& key) {
  wchar_t value[512];
  DWORD size = sizeof value;
  if (RegGetValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, RRF_RT_REG_SZ, nullptr, value, &size) != ERROR_SUCCESS)
    return std::nullopt;
  return std::wstring(value);
}

bool set_key_default(const std::wstring& key, const std::wstring& value) {
  // The size is in bytes and includes the terminator: "ab" is passed as 6.
  return RegSetKeyValueW(HKEY_LOCAL_MACHINE, key.c_str(), nullptr, REG_SZ, value.c_str(),
                         static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t))) == ERROR_SUCCESS;
}

}  // namespace

FileOpenRecorder::FileOpenRecorder(std::string extension, std::string record_file)
    : extension_key_(L"Software\\Classes\\" + to_wide(extension)), record_file_(std::move(record_file)) {
  delete_file(record_file_);
  // Must come before the extension is redirected, or the recorder's own class would be saved as
  // the previous one.
  previous_class_ = key_default(extension_key_);
  const std::string recorder = path_from_environment("QS_URL_RECORDER");
  // The command is written first, so the extension never points at a class without one. The quotes
  // keep paths with spaces whole, and the shell replaces %1 with the opened file.
  if (!set_key_default(std::wstring(RECORDED_CLASS_KEY) + L"\\shell\\open\\command",
                       L"\"" + to_wide(recorder) + L"\" \"" + to_wide(record_file_) + L"\" \"%1\"") ||
      !set_key_default(extension_key_, RECORDED_CLASS))
    throw DriverError("cannot write the shell's file class in the registry");
}

FileOpenRecorder::~FileOpenRecorder() {
  if (previous_class_) {
    set_key_default(extension_key_, *previous_class_);
  } else if (HKEY key; RegOpenKeyExW(HKEY_LOCAL_MACHINE, extension_key_.c_str(), 0, KEY_SET_VALUE, &key) ==
                       ERROR_SUCCESS) {
    // With no earlier class, only the default value goes; the key's other values and its subkeys
    // stay.
    RegDeleteValueW(key, nullptr);
    RegCloseKey(key);
  }
  RegDeleteTreeW(HKEY_LOCAL_MACHINE, RECORDED_CLASS_KEY);
}

std::optional<std::string> FileOpenRecorder::opened_file() const {
  if (!file_exists(record_file_)) return std::nullopt;
  const ByteBuffer bytes = read_file(record_file_);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace program_driver
