#pragma once
// The program's texts are GBK byte strings. These are the only conversions to and
// from the system's UTF-16: always through code page 936, never the ANSI code page,
// so Chinese survives whatever code page the system runs with.
#include <string>
#include <string_view>

namespace platform_text {
inline constexpr unsigned GBK_CODE_PAGE = 936;
}

std::wstring to_wide(std::string_view gbk);
std::string to_gbk(std::wstring_view wide);

// True when byte b opens a two-byte GBK character.
constexpr bool is_gbk_lead_byte(unsigned char b) { return b >= 0x81 && b <= 0xFE; }

// Byte length of the longest prefix of text no longer than max_bytes that does not
// cut a two-byte character in half.
std::size_t gbk_prefix_length(std::string_view text, std::size_t max_bytes);
