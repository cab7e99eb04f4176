/*
 * Gives a test a folder of its own with a copy of the program in it, under the directory named by
 * QS_PROGRAM_RUNS. The folder's name is made from the running test's name, and the folder is
 * emptied and remade before the program is copied in, so what an earlier run left behind is not
 * mistaken for new output. The file methods join a relative name to the folder's path. Paths are
 * kept as GBK strings and widened where the file system is called.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <system_error>

#include "platform/files.h"
#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {

// A path from a Unix-like host gets a drive and backslashes: "/tmp/runs" becomes "Z:\tmp\runs".
// Empty paths and those not starting with a slash come back unchanged.
std::string from_host_path(const std::string& path) {
  if (path.empty() || path[0] != '/') return path;
  std::string windows = "Z:" + path;
  for (char& c : windows)
    if (c == '/') c = '\\';
  return windows;
}

std::string path_from_environment(const char* name) {
  const std::wstring wide_name = to_wide(name);
  // With no buffer the call returns the length including the terminator; the second call returns
  // it without, so the resize drops the extra null.
  const DWORD length = GetEnvironmentVariableW(wide_name.c_str(), nullptr, 0);
  if (length == 0) throw DriverError(std::string("environment variable not set: ") + name);
  std::wstring value(length, L'\0');
  value.resize(GetEnvironmentVariableW(wide_name.c_str(), value.data(), length));
  return from_host_path(to_gbk(value));
}

namespace {

std::filesystem::path fs_path(const std::string& gbk) { return std::filesystem::path(to_wide(gbk)); }

// A slash in the name would make nested folders, so "All/Suite" with "Case/0" becomes
// "All_Suite.Case_0".
std::string current_test_name() {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  if (!info) throw DriverError("no GoogleTest test is running");
  std::string name = std::string(info->test_suite_name()) + "." + info->name();
  for (char& c : name)
    if (c == '/') c = '_';  // parameterised tests
  return name;
}

std::string file_name_of(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

ProgramFolder::ProgramFolder(std::string path, std::string executable)
    : path_(std::move(path)), executable_(std::move(executable)) {}

ProgramFolder ProgramFolder::for_current_test() { return for_current_test(path_from_environment("QS_PROGRAM")); }

ProgramFolder ProgramFolder::for_current_test(const std::string& executable) {
  return create(current_test_name(), executable);
}

ProgramFolder ProgramFolder::create(const std::string& name, const std::string& executable) {
  const std::string folder = path_from_environment("QS_PROGRAM_RUNS") + "\\" + name;
  std::error_code error;
  std::filesystem::remove_all(fs_path(folder), error);
  std::filesystem::create_directories(fs_path(folder), error);
  if (error) throw DriverError("cannot make the program folder " + folder + ": " + error.message());
  const std::string copy = folder + "\\" + file_name_of(executable);
  // Without options copy_file refuses to overwrite, so an old copy that could not be deleted is
  // reported here.
  std::filesystem::copy_file(fs_path(executable), fs_path(copy), error);
  if (error) throw DriverError("cannot copy " + executable + " into " + folder + ": " + error.message());
  return ProgramFolder(folder, copy);
}

std::string ProgramFolder::file_path(const std::string& relative) const { return path_ + "\\" + relative; }

void ProgramFolder::put_file(const std::string& relative, const std::string& bytes) const {
  if (!write_file(file_path(relative), std::string_view(bytes)))
    throw DriverError("cannot write " + file_path(relative));
}

bool ProgramFolder::has_file(const std::string& relative) const { return file_exists(file_path(relative)); }

std::string ProgramFolder::file_bytes(const std::string& relative) const {
  if (!file_exists(file_path(relative))) throw DriverError("no file " + file_path(relative));
  const ByteBuffer bytes = read_file(file_path(relative));
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace program_driver
