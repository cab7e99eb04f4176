#pragma once
// Numbers read from texts that people or other programs wrote: GBK texts whose digits
// and signs may be full-width.
#include <cstdint>
#include <string>
#include <string_view>

// Leading white space skipped, an optional "+" or "-", then the decimal digits up to the
// first other character; 0 when there are none. A number beyond int32 is held at the
// nearest end of its range.
int32_t to_int(std::string_view text);

// The text with every full-width character (digits, signs, letters, the ideographic
// space) turned into its half-width form; everything else as it was.
std::string to_half_width(const std::string& text);
