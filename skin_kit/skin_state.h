#pragma once
// The kit's state. The kit is mapped from memory with no C runtime, so there are no
// constructors: everything here is plain data that starts as zero.
#include <windows.h>

#include "skin_kit/skin_format.h"

struct SkinResources {
  Skin skin;
  HBRUSH brushes[SKIN_COLOUR_COUNT];
  HFONT font;
};

// The skin in use; its font is 0 until a skin has been attached.
extern SkinResources active;

HBRUSH skin_brush(SkinColour colour);
COLORREF skin_colour(SkinColour colour);

// Drawing that no standard control does in the skin's colours (skin_paint.cpp).
void draw_push_button(const DRAWITEMSTRUCT& item);
void paint_own_label(HWND hwnd);
void paint_list_header(HWND hwnd);
