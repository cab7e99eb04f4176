#include "platform/text.h"

#include <windows.h>

std::wstring to_wide(std::string_view gbk) {
  if (gbk.empty()) return {};
  const int size = static_cast<int>(gbk.size());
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
    if (position + step > max_bytes) break;
    position += step;
  }
  return position;
}
