#pragma once
// Numbers as the program's texts write them: plain decimal, no thousands separator.
#include <string>

// The value rounded half away from zero to `decimals` places (a tiny bias of 1e-12 keeps
// values such as 0.005 from falling short through their binary form), then written as
// format_number(value) does and padded with "0" to exactly `decimals` fraction digits.
std::string format_number(double value, int decimals);

// The value as it is, with at most 13 significant digits, no exponent and no trailing
// zeros; a whole value has no point.
std::string format_number(double value);
