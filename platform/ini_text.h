#pragma once
// INI text handling on the file's own bytes (GBK), with the semantics of the Windows
// profile functions that the program relies on: section and key names compare without
// regard to ASCII letter case, blanks around names and values are dropped, the first
// matching section and key win, and a write changes one line and keeps every other
// byte of the file. The Windows profile API itself is not used because it decodes
// files with the system code page, which would garble GBK on most systems.
#include <cstddef>
#include <string>
#include <string_view>

// Values come back through a buffer of this many bytes, so one byte less at most.
inline constexpr std::size_t INI_VALUE_BUFFER_BYTES = 10240;

// The value of key in section, or "" when the section or key is missing.
std::string ini_lookup(std::string_view content, std::string_view section, std::string_view key);

// content with key of section set to value: an existing key line is replaced in place,
// a missing key is added at the end of its section, a missing section at the end of
// the text. A line break inside section, key or value would let a value add or change
// other keys, so each CR, LF and NUL there is written as a space.
std::string ini_replace(std::string_view content, std::string_view section, std::string_view key,
                        std::string_view value);
