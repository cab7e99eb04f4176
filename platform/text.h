#pragma once
// The program's texts are GBK byte strings. These are the only conversions to and
// from the system's UTF-16: always through code page 936, never the ANSI code page,
// so Chinese survives whatever code page the system runs with.
#include <string>
#include <string_view>

namespace platform_text {
inline constexpr unsigned GBK_CODE_PAGE = 936;
}

std::wstring to_wide(std::string_view gbk);
std::string to_gbk(std::wstring_view wide);

// True when byte b opens a two-byte GBK character.
constexpr bool is_gbk_lead_byte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// The one way the program steps through GBK text: the byte length (1 or 2) of the
// character that begins at position i. A lead byte at the very end stands alone, as
// the system's conversion takes it. Walk a text with
//   for (std::size_t i = 0; i < text.size(); i += gbk_char_length(text, i))
// and a trail byte is never seen as "\\", "]" or a letter of its own.
constexpr std::size_t gbk_char_length(std::string_view text, std::size_t i) {
  return is_gbk_lead_byte(static_cast<unsigned char>(text[i])) && i + 1 < text.size() ? 2 : 1;
}

// Position of the first character from position from on that is the single byte c
// (an ASCII character), or npos.
constexpr std::size_t gbk_find_char(std::string_view text, char c, std::size_t from = 0) {
  for (std::size_t i = from; i < text.size(); i += gbk_char_length(text, i))
    if (text[i] == c) return i;
  return std::string_view::npos;
}

// Position of the last character that is the single byte c (an ASCII character), or npos.
constexpr std::size_t gbk_find_last_char(std::string_view text, char c) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = gbk_find_char(text, c); i != std::string_view::npos; i = gbk_find_char(text, c, i + 1))
    found = i;
  return found;
}

// True when the text's last character (not merely its last byte) is a backslash.
constexpr bool gbk_ends_with_backslash(std::string_view text) {
  return !text.empty() && gbk_find_last_char(text, '\\') == text.size() - 1;
}

// The text without the spaces (0x20) and full-width spaces (0xA1A1) at both ends.
std::string trim_spaces(std::string_view text);

// Every occurrence of from replaced by to, in one pass from the left; a match begins
// only at a character, never inside a two-byte one.
std::string replace_text(std::string_view text, std::string_view from, std::string_view to);

// Byte length of the longest prefix of text no longer than max_bytes that does not
// cut a two-byte character in half.
std::size_t gbk_prefix_length(std::string_view text, std::size_t max_bytes);
