#include "platform/ini.h"

#include <windows.h>

#include "platform/files.h"
#include "platform/ini_text.h"
#include "platform/text.h"

std::string read_ini_text(const std::string& file, const std::string& section, const std::string& key) {
  const ByteBuffer content = read_file(file);
  return ini_lookup(std::string_view(reinterpret_cast<const char*>(content.data()), content.size()), section, key);
}

bool write_ini_text(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value) {
  const ByteBuffer old_content = read_file(file);
  const std::string content = ini_replace(
      std::string_view(reinterpret_cast<const char*>(old_content.data()), old_content.size()), section, key, value);
  // Written beside the file and then put in its place, so that a failed write never
  // leaves a settings file cut short.
  const std::string temporary = file + ".new";
  if (!write_file(temporary, content)) return false;
  // Without the replace flag the move would fail whenever the settings file already exists.
  if (MoveFileExW(to_wide(temporary).c_str(), to_wide(file).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  delete_file(temporary);
  return false;
}

IniFileSnapshot::IniFileSnapshot(const std::string& file, std::size_t max_bytes)
    : content_(read_file_within(file, max_bytes)),
      index_(content_ ? std::string_view(reinterpret_cast<const char*>(content_->data()), content_->size())
                      : std::string_view()) {}
