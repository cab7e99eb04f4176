/*
 * Turns raw RGB pixels into a complete PNG held in a string. encode_png() checks the size, builds
 * the image header, puts a filter byte before each row, and passes the rows through zlib_stored();
 * append_chunk() then frames each part with its length and checksum. Two checksums are involved:
 * crc32() guards each chunk, adler32() the uncompressed rows inside the zlib stream.
 */
#include "tests/program/driver/png.h"

#include <algorithm>
#include <array>
#include <stdexcept>

namespace program_driver {
namespace {

constexpr std::array<std::uint32_t, 256> make_crc_table() {
  std::array<std::uint32_t, 256> table{};
  for (std::uint32_t n = 0; n < 256; ++n) {
    std::uint32_t c = n;
    // Works from the low bit up, so the polynomial is in its bit-reversed form. Each entry is the
    // result of eight such steps, which lets crc32() handle a byte with one lookup.
    for (int k = 0; k < 8; ++k) c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
    table[n] = c;
  }
  return table;
}
constexpr auto CRC_TABLE = make_crc_table();

// Most significant byte first, as PNG and the Adler-32 trailer need: 0x01020304 becomes 01 02 03
// 04.
void append_u32(std::string& out, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) out += static_cast<char>((value >> shift) & 0xFF);
}

std::span<const unsigned char> bytes_of(const std::string& text) {
  return {reinterpret_cast<const unsigned char*>(text.data()), text.size()};
}

// length, type, data, CRC of type and data
void append_chunk(std::string& out, const char (&type)[5], const std::string& data) {
  append_u32(out, static_cast<std::uint32_t>(data.size()));
  const std::string body = std::string(type, 4) + data;
  out += body;
  append_u32(out, crc32(bytes_of(body)));
}

// zlib stream: header, stored deflate blocks of at most 65,535 bytes, Adler-32.
std::string zlib_stored(const std::string& raw) {
  std::string out = "\x78\x01";
  std::size_t offset = 0;
  // The body runs at least once, so empty input still gets its final block.
  do {
    const std::size_t length = std::min<std::size_t>(raw.size() - offset, 65535);
    // Only the closing block carries the flag: 70,000 bytes become a block of 65,535 with 0 and
    // one of 4,465 with 1.
    const bool last = offset + length == raw.size();
    out += static_cast<char>(last ? 1 : 0);
    out += static_cast<char>(length & 0xFF);
    out += static_cast<char>(length >> 8);
    // The length, low byte first, is followed by its complement, which a decoder compares with it.
    out += static_cast<char>(~length & 0xFF);
    out += static_cast<char>((~length >> 8) & 0xFF);
    out.append(raw, offset, length);
    offset += length;
  } while (offset < raw.size());
  append_u32(out, adler32(bytes_of(raw)));
  return out;
}

}  // namespace

std::uint32_t crc32(std::span<const unsigned char> bytes, std::uint32_t crc) {
  // Inverting on entry and exit lets a result be passed back as crc: crc32(b, crc32(a)) equals the
  // CRC of a followed by b.
  crc = ~crc;
  for (const unsigned char b : bytes) crc = CRC_TABLE[(crc ^ b) & 0xFF] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(std::span<const unsigned char> bytes) {
  constexpr std::uint32_t MOD = 65521;
  std::uint32_t a = 1, b = 0;
  for (const unsigned char byte : bytes) {
    // Reducing at each step keeps both sums below 65,521, so each fits its 16-bit half of the
    // result.
    a = (a + byte) % MOD;
    b = (b + a) % MOD;
  }
  return (b << 16) | a;
}

std::string encode_png(int width, int height, std::span<const unsigned char> rgb) {
  const std::size_t stride = static_cast<std::size_t>(width) * 3;
  // Past this check each row read below lies inside rgb.
  if (width <= 0 || height <= 0 || rgb.size() != stride * static_cast<std::size_t>(height))
    throw std::invalid_argument("encode_png: pixel data does not match the size");
  std::string header;
  append_u32(header, static_cast<std::uint32_t>(width));
  append_u32(header, static_cast<std::uint32_t>(height));
  // The explicit length is needed because the literal contains zero bytes, at which a plain
  // conversion would stop.
  header += std::string("\x08\x02\x00\x00\x00", 5);  // 8 bits, RGB, deflate, no filter, no interlace
  std::string raw;
  raw.reserve((stride + 1) * static_cast<std::size_t>(height));
  for (int y = 0; y < height; ++y) {
    raw += '\0';  // filter type "none"
    raw.append(reinterpret_cast<const char*>(rgb.data()) + y * stride, stride);
  }
  std::string png = "\x89PNG\r\n\x1a\n";
  append_chunk(png, "IHDR", header);
  append_chunk(png, "IDAT", zlib_stored(raw));
  append_chunk(png, "IEND", "");
  return png;
}

}  // namespace program_driver
