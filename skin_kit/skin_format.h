#pragma once
// The kit's skin file. All numbers are little-endian.
//
//   offset  size  field
//   0       4     magic ".SHE"
//   4       2     format version, 1
//   6       2     colour count, at least SKIN_COLOUR_COUNT (later ones are ignored)
//   8       4     length of the whole file in bytes
//   12      4     check value: the sum of every byte from offset 16 to the end, mod 2^32
//   16      4*n   colours, 0x00BBGGRR each, in SkinColour order
//   then    4     font height in logical units (negative: character height)
//           4     font weight (400 normal, 700 bold)
//           2     face name length in UTF-16 units, 1 to 31
//           2*k   face name, UTF-16LE, no terminator
//   then          anything further (a comment, padding) is covered by the check value
//                 and otherwise ignored
//
// A buffer that breaks any of these rules is not a skin file and is refused whole.
#include <windows.h>

enum SkinColour {
  WINDOW_BACKGROUND,
  LABEL_TEXT,
  LABEL_BACKGROUND,
  EDIT_TEXT,
  EDIT_BACKGROUND,
  BUTTON_TEXT,
  BUTTON_FACE,
  BUTTON_BORDER,
  BUTTON_PRESSED_FACE,
  LIST_TEXT,
  LIST_BACKGROUND,
  SKIN_COLOUR_COUNT
};

constexpr int SKIN_FACE_CAPACITY = 32;

struct Skin {
  COLORREF colours[SKIN_COLOUR_COUNT];
  int font_height;
  int font_weight;
  wchar_t face[SKIN_FACE_CAPACITY];  // NUL-terminated
};

// 0 when data holds a skin file of exactly length bytes, which is then decoded into skin.
int parse_skin(const unsigned char* data, int length, Skin& skin);

inline constexpr int SKIN_OK = 0;
inline constexpr int SKIN_NOT_A_SKIN_FILE = 1;
inline constexpr int SKIN_DAMAGED = 2;
inline constexpr int SKIN_NO_RESOURCES = 3;
