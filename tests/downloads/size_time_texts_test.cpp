/*
 * Compares two formatters, one for byte sizes and one for seconds, with exact texts, mostly on
 * both sides of the points where their form changes.
 */
#include "downloads/size_time_texts.h"

#include <gtest/gtest.h>

TEST(SizeTimeTexts, ByteSizeTiersEndAt1024Units) {
  struct Case { double bytes; const char* expected; };
  // Kilobytes are cut to whole numbers, and megabytes begin only at 1025 of them: 1049599 is still
  // "1024KB", 1049600 turns into "1.0MB".
  const Case cases[] = {
      {0, "0B"},
      {1023, "1023B"},
      {1024, "1KB"},
      {1535, "1KB"},
      {1048575, "1023KB"},
      {1048576, "1024KB"},
      {1049599, "1024KB"},
      {1049600, "1.0MB"},
      {1572864, "1.5MB"},
      {10485760, "10.0MB"},
      {1073741824, "1024.0MB"},
      {1074790399, "1025.0MB"},
      {1074790400, "1.0GB"},
      {2147483647, "2.0GB"},
      {536870912000.0, "500.0GB"},
      {-1024, "-1024B"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_byte_size(c.bytes), c.expected) << c.bytes;
}

TEST(SizeTimeTexts, SecondsAsHoursMinutesSecondsWithHoursModulo60) {
  struct Case { int32_t seconds; const char* expected; };
  // Exactly zero gives dashes. Hours wrap at 60, so 216000 seconds, which are 60 hours, read as
  // "00:00:00", the same as a negative count.
  const Case cases[] = {
      {0, "--:--:--"},     {1, "00:00:01"},       {59, "00:00:59"},       {60, "00:01:00"},
      {75, "00:01:15"},    {3599, "00:59:59"},    {3600, "01:00:00"},     {86399, "23:59:59"},
      {86400, "24:00:00"}, {215999, "59:59:59"},  {216000, "00:00:00"},   {219599, "00:59:59"},
      {-1, "00:00:00"},    {INT32_MIN, "00:00:00"}, {INT32_MAX, "03:14:07"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_seconds_hms(c.seconds), c.expected) << c.seconds;
}
