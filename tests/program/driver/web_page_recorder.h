#pragma once
// While one lives, the shell's "open" action on an http address starts the driver's
// url_recorder (named by QS_URL_RECORDER) in place of a browser, which writes the address
// into a file: a test sees which page the program opened, and no browser starts.
#include <windows.h>

#include <optional>
#include <string>

#include "tests/program/driver/program_driver.h"

namespace program_driver {

class WebPageRecorder {
 public:
  explicit WebPageRecorder(std::string record_file);
  WebPageRecorder(const WebPageRecorder&) = delete;
  WebPageRecorder& operator=(const WebPageRecorder&) = delete;
  ~WebPageRecorder();

  // The address last opened, or nothing when none was opened.
  std::optional<std::string> opened_address() const;

 private:
  std::string record_file_;
  HKEY key_ = nullptr;
  std::optional<std::wstring> previous_command_;
};

}  // namespace program_driver
