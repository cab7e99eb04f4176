#pragma once
// A minimal PNG encoder for screenshots: 8-bit RGB, no filtering, and zlib data made of
// stored (uncompressed) deflate blocks. Screenshots are few and small enough that
// compression is not worth a dependency.
#include <cstdint>
#include <span>
#include <string>

namespace program_driver {

std::uint32_t crc32(std::span<const unsigned char> bytes, std::uint32_t crc = 0);
std::uint32_t adler32(std::span<const unsigned char> bytes);

// rgb: height rows of width pixels, 3 bytes each (red, green, blue), top row first.
std::string encode_png(int width, int height, std::span<const unsigned char> rgb);

}  // namespace program_driver
