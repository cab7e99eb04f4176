#include "platform/utf8_text.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace {
constexpr UINT UTF8_CODE_PAGE = 65001;
}

std::string convert_utf8_to_gbk(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return "";
  const auto* input = reinterpret_cast<const char*>(bytes.data());
  const int input_size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(UTF8_CODE_PAGE, 0, input, input_size, nullptr, 0);
  std::vector<wchar_t> wide(static_cast<std::size_t>(units), L'\0');
  if (units > 0) MultiByteToWideChar(UTF8_CODE_PAGE, 0, input, input_size, wide.data(), units);
  const int length =
      units > 0 ? WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), units, nullptr, 0, nullptr, nullptr)
                : 0;
  std::vector<char> gbk(static_cast<std::size_t>(length), '\0');
  if (length > 0)
    WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), units, gbk.data(), length, nullptr, nullptr);
  if (gbk.empty()) return "";
  // Explicit lengths convert no terminator, so a NUL inside the reply would otherwise end up in the text.
  const std::string text(gbk.data(), gbk.size());
  return text.substr(0, text.find('\0'));
}
