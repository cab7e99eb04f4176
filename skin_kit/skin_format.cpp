/*
 * Decodes a skin file in two stages: magic, version, declared length, byte sum and the bounds of
 * the font block are checked first, and skin is written only after the last check, so a refused
 * buffer leaves it untouched.
 */
#include "skin_kit/skin_format.h"

namespace {

constexpr int HEADER_SIZE = 16;

// Built byte by byte, so p needs no alignment.
unsigned read_u32(const unsigned char* p) {
  return p[0] | unsigned{p[1]} << 8 | unsigned{p[2]} << 16 | unsigned{p[3]} << 24;
}
unsigned read_u16(const unsigned char* p) { return p[0] | unsigned{p[1]} << 8; }

}  // namespace

int parse_skin(const unsigned char* data, int length, Skin& skin) {
  if (!data || length < HEADER_SIZE) return SKIN_NOT_A_SKIN_FILE;
  if (data[0] != '.' || data[1] != 'S' || data[2] != 'H' || data[3] != 'E') return SKIN_NOT_A_SKIN_FILE;
  if (read_u16(data + 4) != 1) return SKIN_NOT_A_SKIN_FILE;
  const unsigned colour_count = read_u16(data + 6);
  if (read_u32(data + 8) != static_cast<unsigned>(length) || colour_count < SKIN_COLOUR_COUNT) return SKIN_DAMAGED;
  unsigned sum = 0;
  for (int i = HEADER_SIZE; i < length; ++i) sum += data[i];
  if (sum != read_u32(data + 12)) return SKIN_DAMAGED;
  // With the least count of 11 colours the font block starts at 16 + 4 * 11 = 60, so a one-unit
  // face name needs at least 60 + 10 + 2 = 72 bytes.
  const unsigned font_at = HEADER_SIZE + 4 * colour_count;
  if (font_at + 10 > static_cast<unsigned>(length)) return SKIN_DAMAGED;
  const unsigned face_length = read_u16(data + font_at + 8);
  if (face_length < 1 || face_length >= SKIN_FACE_CAPACITY ||
      font_at + 10 + 2 * face_length > static_cast<unsigned>(length))
    return SKIN_DAMAGED;
  for (int i = 0; i < SKIN_COLOUR_COUNT; ++i) skin.colours[i] = read_u32(data + HEADER_SIZE + 4 * i) & 0x00FFFFFF;
  skin.font_height = static_cast<int>(read_u32(data + font_at));
  skin.font_weight = static_cast<int>(read_u32(data + font_at + 4));
  for (unsigned i = 0; i < face_length; ++i) skin.face[i] = static_cast<wchar_t>(read_u16(data + font_at + 10 + 2 * i));
  skin.face[face_length] = 0;
  return SKIN_OK;
}
