#pragma once
// The size and time texts the whole download manager shares. Neither keeps state; both
// may run on any thread.
#include <cstdint>
#include <string>

// 1023B, 1KB ... 1024KB, 1.0MB ... 1025.0MB, 1.0GB: no space, no unit above GB.
std::string format_byte_size(double bytes);
// hh:mm:ss with the hours taken modulo 60; --:--:-- for 0.
std::string format_seconds_hms(int32_t seconds);
