/*
 * Reads integers out of loosely written text. to_int knows only ASCII signs and digits, so text
 * with full-width ones has to go through to_half_width first.
 */
#include "platform/number_reading.h"

#include <windows.h>

#include <limits>

#include "platform/text.h"

int32_t to_int(std::string_view text) {
  std::size_t at = 0;
  while (at < text.size() && (text[at] == ' ' || (text[at] >= '\t' && text[at] <= '\r'))) ++at;
  bool negative = false;
  if (at < text.size() && (text[at] == '+' || text[at] == '-')) negative = text[at++] == '-';
  // Counted in 64 bits and stopped at the first value past int32, so no digit string,
  // however long, overflows.
  constexpr int64_t LIMIT = int64_t{std::numeric_limits<int32_t>::max()} + 1;
  int64_t value = 0;
  for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at)
    if (value < LIMIT) value = value * 10 + (text[at] - '0');
  // One step can overshoot: 9999999999 passes LIMIT at its tenth digit and is cut to 2147483648,
  // which a minus sign turns into the lowest int32 and which otherwise drops by one to the
  // highest.
  if (value > LIMIT) value = LIMIT;
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(value == LIMIT ? LIMIT - 1 : value);
}

std::string to_half_width(const std::string& text) {
  const std::wstring wide = to_wide(text);
  if (wide.empty()) return text;
  const int length = static_cast<int>(wide.size());
  // This call asks only for the length, which can differ from the input's: a voiced katakana
  // becomes two half-width characters.
  const int mapped_length =
      LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_HALFWIDTH, wide.c_str(), length, nullptr, 0, nullptr, nullptr, 0);
  if (mapped_length <= 0) return text;
  std::wstring mapped(static_cast<std::size_t>(mapped_length), L'\0');
  LCMapStringEx(LOCALE_NAME_INVARIANT, LCMAP_HALFWIDTH, wide.c_str(), length, mapped.data(), mapped_length, nullptr,
                nullptr, 0);
  return to_gbk(mapped);
}
