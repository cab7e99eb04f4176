/*
 * Checks both forms of format_number: with a fixed count of decimals, and without one, where the
 * value's size decides how many are written.
 */
#include "platform/number_text.h"

#include <gtest/gtest.h>

TEST(NumberText, RoundsHalfAwayFromZeroAndPadsTheFraction) {
  struct Case { double value; int decimals; const char* expected; };
  // A negative value that rounds to zero loses its sign: -0.001 with 2 decimals gives "0.00".
  const Case cases[] = {
      {12.5, 2, "12.50"},   {50, 2, "50.00"},     {0.004, 2, "0.00"},  {0.5, 0, "1"},
      {0.49, 0, "0"},       {1.5, 0, "2"},        {2.5, 0, "3"},       {-2.5, 0, "-3"},
      {0.005, 2, "0.01"},   {1024.999, 1, "1025.0"}, {1.25, 1, "1.3"}, {0, 2, "0.00"},
      {-0.001, 2, "0.00"},  {33.333333, 2, "33.33"}, {1e15, 0, "1000000000000000"},
  };
  for (const Case& c : cases)
    EXPECT_EQ(format_number(c.value, c.decimals), c.expected) << c.value << " with " << c.decimals;
}

TEST(NumberText, WithoutACountOfDecimalsWritesThirteenSignificantDigitsInPlainDecimal) {
  struct Case { double value; const char* expected; };
  // Digits past the thirteenth are rounded and filled with zeros: 123456789012345 keeps
  // 1234567890123 and ends in 00.
  const Case cases[] = {
      {0, "0"},           {1023, "1023"},        {-1024, "-1024"},         {1023.5, "1023.5"},
      {0.1, "0.1"},       {0.00001, "0.00001"},  {1.0 / 3, "0.3333333333333"}, {2e13, "20000000000000"},
      {123456789012345.0, "123456789012300"},    {536870912000.0, "536870912000"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_number(c.value), c.expected) << c.value;
}
