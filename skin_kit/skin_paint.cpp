#include "skin_kit/skin_state.h"

#include <commctrl.h>

namespace {

void frame_rect(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FrameRect(dc, &rect, brush);
  DeleteObject(brush);
}

// Text in the skin's font, centred in rect.
void draw_centred_text(HWND hwnd, HDC dc, RECT rect, COLORREF colour) {
  wchar_t text[256];
  const int length = GetWindowTextW(hwnd, text, 256);
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  HGDIOBJ old_font = SelectObject(dc, active.font);
  DrawTextW(dc, text, length, &rect, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  SelectObject(dc, old_font);
}

// Halfway between two colours: the text of a disabled control.
COLORREF blend(COLORREF a, COLORREF b) {
  return RGB((GetRValue(a) + GetRValue(b)) / 2, (GetGValue(a) + GetGValue(b)) / 2, (GetBValue(a) + GetBValue(b)) / 2);
}

}  // namespace

// A push button turned owner-drawn: a flat face with a border, its caption centred.
void draw_push_button(const DRAWITEMSTRUCT& item) {
  const bool pressed = item.itemState & ODS_SELECTED;
  const bool disabled = item.itemState & ODS_DISABLED;
  RECT face = item.rcItem;
  FillRect(item.hDC, &face, skin_brush(pressed ? BUTTON_PRESSED_FACE : BUTTON_FACE));
  frame_rect(item.hDC, face, skin_colour(BUTTON_BORDER));
  if (pressed) OffsetRect(&face, 1, 1);
  const COLORREF text = disabled ? blend(skin_colour(BUTTON_TEXT), skin_colour(BUTTON_FACE)) : skin_colour(BUTTON_TEXT);
  draw_centred_text(item.hwndItem, item.hDC, face, text);
  if ((item.itemState & ODS_FOCUS) && !(item.itemState & ODS_NOFOCUSRECT)) {
    RECT focus = item.rcItem;
    InflateRect(&focus, -3, -3);
    DrawFocusRect(item.hDC, &focus);
  }
}

// A label of the program's own class, which shows its text over what lies beneath it:
// the kit fills it with the skin's colour of the control beneath (a label, or else the
// window) and draws the text centred in the skin's label colour.
void paint_own_label(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  HWND parent = GetParent(hwnd);
  RECT on_parent = client;
  MapWindowPoints(hwnd, parent, reinterpret_cast<POINT*>(&on_parent), 2);
  const POINT centre = {(on_parent.left + on_parent.right) / 2, (on_parent.top + on_parent.bottom) / 2};
  bool on_label = false;
  for (HWND sibling = GetWindow(hwnd, GW_HWNDNEXT); sibling; sibling = GetWindow(sibling, GW_HWNDNEXT)) {
    RECT area;
    GetWindowRect(sibling, &area);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&area), 2);
    wchar_t class_name[16];
    if (IsWindowVisible(sibling) && PtInRect(&area, centre) && GetClassNameW(sibling, class_name, 16) &&
        lstrcmpiW(class_name, L"Static") == 0) {
      on_label = true;
      break;
    }
  }
  FillRect(dc, &client, skin_brush(on_label ? LABEL_BACKGROUND : WINDOW_BACKGROUND));
  draw_centred_text(hwnd, dc, client, skin_colour(LABEL_TEXT));
  EndPaint(hwnd, &paint);
}

// A list's column header: one flat band in the skin's label colours, each title left in
// its column with a line between the columns.
void paint_list_header(HWND hwnd) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(hwnd, &paint);
  RECT client;
  GetClientRect(hwnd, &client);
  FillRect(dc, &client, skin_brush(LABEL_BACKGROUND));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, skin_colour(LABEL_TEXT));
  HGDIOBJ old_font = SelectObject(dc, active.font);
  const int count = static_cast<int>(SendMessageW(hwnd, HDM_GETITEMCOUNT, 0, 0));
  for (int i = 0; i < count; ++i) {
    RECT cell;
    if (!SendMessageW(hwnd, HDM_GETITEMRECT, i, reinterpret_cast<LPARAM>(&cell))) continue;
    wchar_t title[128];
    HDITEMW item{};
    item.mask = HDI_TEXT;
    item.pszText = title;
    item.cchTextMax = 128;
    if (!SendMessageW(hwnd, HDM_GETITEMW, i, reinterpret_cast<LPARAM>(&item))) title[0] = 0;
    RECT text = cell;
    text.left += 6;
    DrawTextW(dc, title, -1, &text, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_END_ELLIPSIS);
    RECT line = {cell.right - 1, cell.top + 2, cell.right, cell.bottom - 2};
    FillRect(dc, &line, skin_brush(WINDOW_BACKGROUND));
  }
  SelectObject(dc, old_font);
  EndPaint(hwnd, &paint);
}
