#pragma once
// The small text steps the protocols share: numbers and names as servers send them, and
// the check on every text the engine sends.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <cstdint>
#include <string>
#include <string_view>

// The decimal number at the start of text (a sign allowed), or -1 when there is none or
// it does not fit.
inline int64_t to_int64(std::string_view text) {
  int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end != text.data() ? value : -1;
}

// ASCII letters in lower case: scheme and header names, and the header values compared
// as words.
inline std::string lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

// A CR, LF or NUL in a text that goes into a request line, a header or an FTP command
// would end it early and start another one.
inline bool has_line_break(std::string_view text) {
  return text.find_first_of(std::string_view("\r\n\0", 3)) != std::string_view::npos;
}
