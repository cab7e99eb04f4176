#include "json/script_text.h"

#include <cstdio>

#include "platform/text.h"

std::string member_target(std::string_view var_name, std::string_view path) {
  std::string target(var_name);
  target += '.';
  target += path;
  return target;
}

std::string member_target_leading_index(std::string_view var_name, std::string_view path) {
  if (!path.empty() && path.front() == '[') return std::string(var_name) + std::string(path);
  return member_target(var_name, path);
}

std::string optional_path_target(std::string_view var_name, std::string_view path) {
  return path.empty() ? std::string(var_name) : member_target(var_name, path);
}

std::string optional_path_target_leading_index(std::string_view var_name, std::string_view path) {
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
