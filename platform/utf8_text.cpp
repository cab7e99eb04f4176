#include "platform/utf8_text.h"

#include <windows.h>

#include <vector>

#include "platform/text.h"

namespace {
constexpr UINT UTF8_CODE_PAGE = 65001;
}

// Both conversions get explicit lengths, so no terminator is converted or counted; a
// conversion that fails gives 0 and with it "".
std::string convert_utf8_to_gbk(std::span<const unsigned char> bytes) {
  if (bytes.empty()) return "";
  const auto* input = reinterpret_cast<const char*>(bytes.data());
  const int input_size = static_cast<int>(bytes.size());
  const int units = MultiByteToWideChar(UTF8_CODE_PAGE, 0, input, input_size, nullptr, 0);
  if (units <= 0) return "";
  std::vector<wchar_t> wide(static_cast<std::size_t>(units), L'\0');
  MultiByteToWideChar(UTF8_CODE_PAGE, 0, input, input_size, wide.data(), units);
  const int length =
      WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), units, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return "";
  std::string gbk(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(platform_text::GBK_CODE_PAGE, 0, wide.data(), units, gbk.data(), length, nullptr, nullptr);
  // The text ends at the first NUL the reply held.
  return gbk.substr(0, gbk.find('\0'));
}
