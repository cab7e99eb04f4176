#pragma once
// One key of an INI file at a time, on GBK paths and GBK contents (see ini_text.h).
#include <cstddef>
#include <optional>
#include <string>

#include "platform/files.h"
#include "platform/ini_text.h"

// The key's value, at most 10,239 bytes; "" when the file, section or key is missing.
std::string read_ini_text(const std::string& file, const std::string& section, const std::string& key);

// Sets one key, creating the file and the section when they are missing.
bool write_ini_text(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);

// An INI file read once, for a caller that reads many of its keys through index(): each
// read then costs the walk of one section, not a read of the whole file. The file is not read again, so
// later changes to it are not seen. A file longer than max_bytes is not read at all (see
// read_file_within): it reads as empty, and too_long() says why.
class IniFileSnapshot {
 public:
  explicit IniFileSnapshot(const std::string& file, std::size_t max_bytes = 0x7FFFFFFF);
  const IniIndex& index() const { return index_; }
  bool too_long() const { return !content_; }

 private:
  std::optional<ByteBuffer> content_;
  IniIndex index_;
};
