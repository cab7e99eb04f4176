#pragma once
// While one lives, the shell's default action on files of one extension starts the
// driver's url_recorder (named by QS_URL_RECORDER) in place of the registered
// application, which writes the opened file's path into a file: a test sees which file
// the program opened, and no player starts.
#include <windows.h>

#include <optional>
#include <string>

namespace program_driver {

class FileOpenRecorder {
 public:
  // extension with its dot, e.g. ".mp4"
  FileOpenRecorder(std::string extension, std::string record_file);
  FileOpenRecorder(const FileOpenRecorder&) = delete;
  FileOpenRecorder& operator=(const FileOpenRecorder&) = delete;
  ~FileOpenRecorder();

  // The path last opened, or nothing when none was opened.
  std::optional<std::string> opened_file() const;

 private:
  std::wstring extension_key_;
  std::string record_file_;
  std::optional<std::wstring> previous_class_;
};

}  // namespace program_driver
