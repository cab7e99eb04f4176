#pragma once
// One key of an INI file at a time, on GBK paths and GBK contents (see ini_text.h).
#include <string>

// The key's value, at most 10,239 bytes; "" when the file, section or key is missing.
std::string read_ini_text(const std::string& file, const std::string& section, const std::string& key);

// Sets one key, creating the file and the section when they are missing.
bool write_ini_text(const std::string& file, const std::string& section, const std::string& key,
                    const std::string& value);
