/*
 * Converts between GBK and UTF-16 and edits GBK texts. Each conversion calls the system twice,
 * first to measure and then to fill a string of exactly that size. The editing functions advance
 * by gbk_char_length, so they compare and cut at whole characters.
 */
#include "platform/text.h"

#include <windows.h>

std::wstring to_wide(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int size = static_cast<int>(gbk.size());
  // The system call treats a length of 0 as an error, so an empty text has already returned. With
  // an explicit length no terminator is counted.
  const int wide_length = MultiByteToWideChar(platform_text::GBK_CODE_PAGE, 0, gbk.data(), size, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(wide_length), L'\0');
  MultiByteToWideChar(platform_text::GBK_CODE_PAGE, 0, gbk.data(), size, wide.data(), wide_length);
  return wide;
}

std::string to_gbk(std::wstring_view wide) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  std::string gbk(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), size, gbk.data(), length, nullptr, nullptr);
  return gbk;
}

std::size_t gbk_prefix_length(std::string_view text, std::size_t max_bytes) {
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t step = gbk_char_length(text, position);
    // For two two-byte characters and max_bytes 3, the first step reaches 2 and the second would
    // reach 4, so the result is 2.
    if (position + step > max_bytes) break;
    position += step;
  }
  return position;
}

std::string trim_spaces(std::string_view text) {
  constexpr std::string_view FULL_WIDTH_SPACE = "\xA1\xA1";
  std::size_t begin = std::string_view::npos, end = 0;
  for (std::size_t i = 0; i < text.size(); i += gbk_char_length(text, i)) {
    const std::string_view character = text.substr(i, gbk_char_length(text, i));
    if (character == " " || character == FULL_WIDTH_SPACE) continue;
    if (begin == std::string_view::npos) begin = i;
    // Moves on with each character that is not a space, so inner spaces stay: " a b " ends with
    // begin 1 and end 4, giving "a b".
    end = i + character.size();
  }
  return begin == std::string_view::npos ? std::string() : std::string(text.substr(begin, end - begin));
}

std::string replace_text(std::string_view text, std::string_view from, std::string_view to) {
  // An empty from would match at every position without advancing i, and the loop would never end.
  if (from.empty()) return std::string(text);
  std::string result;
  for (std::size_t i = 0; i < text.size();) {
    if (text.substr(i, from.size()) == from) {
      result.append(to);
      // Skips the match in the source only; the inserted text is not searched, so replacing "a" by
      // "aa" ends.
      i += from.size();
    } else {
      const std::size_t length = gbk_char_length(text, i);
      result.append(text.substr(i, length));
      i += length;
    }
  }
  return result;
}
