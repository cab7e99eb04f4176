/*
 * Turns byte counts and second counts into short display texts, choosing the unit or padding by
 * comparison and leaving the digits to format_number.
 */
#include "downloads/size_time_texts.h"

#include <cmath>

#include "platform/number_text.h"

namespace {
constexpr double KB = 1024.0;
constexpr double MB = 1048576.0;
constexpr double GB = 1073741824.0;
constexpr double TOLERANCE = 1e-7;

// The tolerance keeps a part a hair under 10 from gaining a zero.
std::string two_digits(double part) {
  std::string text = part - 10 < -TOLERANCE ? "0" : "";
  return text += format_number(part);
}
}  // namespace

std::string format_byte_size(double bytes) {
  if (bytes - KB < -TOLERANCE) return format_number(bytes) + "B";
  // The tiers end at 1024 units, not below them: 1,049,599 bytes are still 1024KB.
  if (const double kilobytes = std::floor(bytes / KB); kilobytes <= 1024) return format_number(kilobytes) + "KB";
  // Not floored when printed: 1,572,864 bytes are 1536KB, past the KB tier, and give 1.5MB.
  if (std::floor(bytes / MB) <= 1024) return format_number(bytes / MB, 1) + "MB";
  return format_number(bytes / GB, 1) + "GB";
}

std::string format_seconds_hms(int32_t seconds) {
  if (seconds == 0) return "--:--:--";
  // fmod keeps the sign, so negative parts would otherwise reach the padding.
  if (seconds < 0) return "00:00:00";
  const double s = seconds;
  // Hours wrap at 60, as the minutes and seconds do.
  const double hours = std::floor(std::fmod(s / 3600, 60));
  // 3725 seconds: 62.08 minutes modulo 60 floors to 2, giving 01:02:05.
  const double minutes = std::floor(std::fmod(s / 60, 60));
  return two_digits(hours) + ":" + two_digits(minutes) + ":" + two_digits(std::floor(std::fmod(s, 60)));
}
