#include "json/script_text.h"

#include <cstdio>

#include "platform/text.h"

namespace {

bool is_ascii_name_char(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '$';
}

// A whole two-byte GBK character: a trail byte of 0x40 to 0xFE other than 0x7F. A lead
// byte before anything else (";", a quote, the end) would leave that byte to stand for
// itself once the text is converted.
bool is_gbk_character(std::string_view text, std::size_t i) {
  if (gbk_char_length(text, i) != 2) return false;
  const auto trail = static_cast<unsigned char>(text[i + 1]);
  return trail >= 0x40 && trail != 0x7F && trail != 0xFF;
}

// Length of the name at i, 0 for none.
std::size_t name_length(std::string_view path, std::size_t i) {
  const std::size_t start = i;
  while (i < path.size()) {
    if (is_ascii_name_char(path[i]))
      ++i;
    else if (is_gbk_character(path, i))
      i += 2;
    else
      break;
  }
  return i - start;
}

// Length of the run of "[digits]" indexes at i, 0 for none; npos for a "[" that opens
// no well-formed index.
std::size_t indexes_length(std::string_view path, std::size_t i) {
  const std::size_t start = i;
  while (i < path.size() && path[i] == '[') {
    std::size_t digits = i + 1;
    while (digits < path.size() && path[digits] >= '0' && path[digits] <= '9') ++digits;
    if (digits == i + 1 || digits >= path.size() || path[digits] != ']') return std::string_view::npos;
    i = digits + 1;
  }
  return i - start;
}

}  // namespace

bool is_json_path(std::string_view path, bool leading_index) {
  std::size_t i = 0;
  bool first = true;
  while (true) {
    const std::size_t name = name_length(path, i);
    if (name == 0 && !(first && leading_index && i < path.size() && path[i] == '[')) return false;
    i += name;
    const std::size_t indexes = indexes_length(path, i);
    if (indexes == std::string_view::npos || (name == 0 && indexes == 0)) return false;
    i += indexes;
    first = false;
    if (i == path.size()) return true;
    if (path[i] != '.') return false;
    ++i;
  }
}

std::optional<std::string> member_target(std::string_view var_name, std::string_view path) {
  if (!is_json_path(path, false)) return std::nullopt;
  std::string target(var_name);
  target += '.';
  target += path;
  return target;
}

std::optional<std::string> member_target_leading_index(std::string_view var_name, std::string_view path) {
  if (!path.empty() && path.front() == '[') {
    if (!is_json_path(path, true)) return std::nullopt;
    return std::string(var_name) + std::string(path);
  }
  return member_target(var_name, path);
}

std::optional<std::string> optional_path_target(std::string_view var_name, std::string_view path) {
  return path.empty() ? std::string(var_name) : member_target(var_name, path);
}

std::optional<std::string> optional_path_target_leading_index(std::string_view var_name, std::string_view path) {
  return path.empty() ? std::string(var_name) : member_target_leading_index(var_name, path);
}

std::string script_string_literal(std::string_view gbk_text) {
  // Escaped character by character in UTF-16, where U+2028 and U+2029 are characters
  // like any other; in GBK bytes they could not even be named.
  const std::wstring wide = to_wide(gbk_text);
  std::string literal;
  literal.reserve(wide.size() + 2);
  literal += '"';
  for (const wchar_t c : wide) {
    if (c == L'"' || c == L'\\') {
      literal += '\\';
      literal += static_cast<char>(c);
    } else if (c >= 0x20 && c < 0x7F && c != L'\'') {
      literal += static_cast<char>(c);
    } else {
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", static_cast<unsigned>(c));
      literal += escape;
    }
  }
  literal += '"';
  return literal;
}

std::string script_number(double number) {
  char text[40];
  std::snprintf(text, sizeof text, "%.13g", number);
  return text;
}
