// Numbers as the saved task list writes them.
#include <gtest/gtest.h>

#include "platform/number_reading.h"

TEST(ToInt, ReadsLeadingBlanksSignAndDigits) {
  struct Case { const char* text; int32_t expected; };
  const Case cases[] = {
      {"", 0}, {"abc", 0}, {"-", 0}, {"+", 0}, {"42", 42}, {"  \t42", 42}, {"\r\n7", 7},
      {"+17", 17}, {"-17", -17}, {"- 5", 0}, {"12abc", 12}, {"3.9", 3}, {"0x1F", 0}, {"007", 7},
      {"2147483647", 2147483647}, {"-2147483648", INT32_MIN},
      // Beyond int32 the number is held at the end of the range, however many digits.
      {"2147483648", 2147483647}, {"-2147483649", INT32_MIN},
      {"99999999999999999999999999999999", 2147483647}, {"-0000000000000000000000000000003", -3},
  };
  for (const Case& c : cases) EXPECT_EQ(to_int(c.text), c.expected) << "\"" << c.text << "\"";
}

// Full-width digits, signs and the ideographic space are GBK two-byte characters.
TEST(ToHalfWidth, TurnsFullWidthDigitsSignsAndSpacesIntoAscii) {
  struct Case { const char* text; const char* expected; };
  const Case cases[] = {
      {"１２３", "123"},
      {"－４５", "-45"},
      {"＋６", "+6"},
      {"\xA1\xA1" "７", " 7"},        // ideographic space
      {"８ab９", "8ab9"},
      {"下载１", "下载1"},              // other characters as they were
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(to_half_width(c.text), c.expected) << c.text;
  EXPECT_EQ(to_int(to_half_width("\xA1\xA1－１２")), -12);
}
