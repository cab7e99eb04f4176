/*
 * Writes doubles as plain decimals by taking the digits and exponent from std::to_chars and
 * placing the point by hand. The version with a decimals argument rounds first, hands the result
 * to the other one and then only pads the fraction. Infinities and NaN come out as zero.
 */
#include "platform/number_text.h"

#include <charconv>
#include <cmath>
#include <cstdlib>

namespace {
constexpr int SIGNIFICANT_DIGITS = 13;
}

std::string format_number(double value) {
  if (value == 0 || !std::isfinite(value)) return "0";
  // The standard library rounds to the digits; the placing of the point is done here
  // because its "general" form switches to an exponent for large and small values.
  char buffer[64];
  const auto [end, error] =
      std::to_chars(buffer, buffer + sizeof buffer, std::fabs(value), std::chars_format::scientific,
                    SIGNIFICANT_DIGITS - 1);
  if (error != std::errc()) return "0";
  const std::string text(buffer, end);  // d.dddddddddddde+XX
  const std::size_t e = text.find('e');
  // For 1234.5 the text is 1.234500000000e+03: the digits without the point shrink to 12345, and
  // exponent 3 puts four of them before the point.
  std::string digits = text.substr(0, 1) + text.substr(2, e - 2);
  const int exponent = std::atoi(text.c_str() + e + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

  std::string whole, fraction;
  if (exponent < 0) {
    whole = "0";
    // 0.005 has exponent -3 and the single digit 5, so two zeros go in front of it.
    fraction = std::string(static_cast<std::size_t>(-exponent - 1), '0') + digits;
  } else {
    const auto whole_digits = static_cast<std::size_t>(exponent) + 1;
    if (digits.size() <= whole_digits) {
      whole = digits + std::string(whole_digits - digits.size(), '0');
    } else {
      whole = digits.substr(0, whole_digits);
      fraction = digits.substr(whole_digits);
    }
  }
  return (value < 0 ? "-" : "") + whole + (fraction.empty() ? "" : "." + fraction);
}

std::string format_number(double value, int decimals) {
  if (decimals < 0) decimals = 0;
  const double scale = std::pow(10.0, decimals);
  // Working on the magnitude sends halves away from zero: 0.125 to two places scales to 12.5,
  // rounds to 13 and gives 0.13, and -0.125 gives -0.13.
  const double scaled = std::fabs(value) * scale + 1e-12;
  double rounded = std::floor(scaled);
  if (scaled - rounded >= 0.5) rounded += 1;
  rounded /= scale;
  // A small negative such as -0.001 to two places rounds to negative zero, which is written
  // without a sign and then padded to 0.00.
  std::string text = format_number(value < 0 ? -rounded : rounded);
  if (decimals == 0) return text;
  std::size_t point = text.find('.');
  if (point == std::string::npos) {
    point = text.size();
    text += '.';
  }
  const std::size_t have = text.size() - point - 1;
  if (have < static_cast<std::size_t>(decimals)) text.append(static_cast<std::size_t>(decimals) - have, '0');
  return text;
}
