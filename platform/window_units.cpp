// The units of a window: one control per unit, created in design order so that the first
// unit of the design lies on top, and the drawing of the picture buttons and transparent
// labels, which no standard control does.
#include <windows.h>
#include <commctrl.h>

#include "platform/text.h"
#include "platform/window_internal.h"

namespace {

// Turns unit designs into live controls, timers and menus and paints the two kinds that draw their
// own look. create_units sizes the unit list, numbers the units and calls create_unit for each,
// which takes the window class and styles from control_class and then adds font, brush, images and
// columns. The drawing code starts from a bare window handle and finds its unit through the
// parent's record, so it depends on the handle stored when the control was created. Fonts, brushes
// and button images belong to the unit, because the controls merely borrow them.
constexpr int FIRST_UNIT_ID = 1000;  // clear of IDOK and IDCANCEL, which IsDialogMessage sends
constexpr wchar_t TRANS_LABEL_CLASS[] = L"QingshengTransLabel";

HINSTANCE instance() { return GetModuleHandleW(nullptr); }

// Units are direct children of their window, so one step up reaches it. The result is nullptr when
// the parent has no record, for instance once that has been removed, and callers must test for it.
LoadedWindow* parent_window(HWND control) { return loaded_window_of(GetParent(control)); }

HFONT unit_font(const LoadedUnit& unit) { return unit.font ? unit.font.get() : default_font(); }

// A transparent label shows the colour of the unit it lies on, or the window's.
LRESULT CALLBACK trans_label_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  switch (message) {
    case WM_ERASEBKGND:
      // Claims the background as erased without drawing; WM_PAINT fills the whole client area
      // itself, which avoids a flash between the two.
      return TRUE;
    case WM_SETTEXT: {
      const LRESULT result = DefWindowProcW(hwnd, message, wparam, lparam);
      // DefWindowProcW stores the new text but does not draw it on this class, so without this the
      // old text would stay on screen.
      InvalidateRect(hwnd, nullptr, TRUE);
      return result;
    }
    case WM_PAINT: {
      PAINTSTRUCT paint;
      // BeginPaint and EndPaint run even when no unit is found: they validate the update region,
      // and without that WM_PAINT would keep coming back.
      HDC dc = BeginPaint(hwnd, &paint);
      LoadedWindow* window = parent_window(hwnd);
      LoadedUnit* unit = window ? window->unit_with_handle(hwnd) : nullptr;
      if (unit) {
        RECT client;
        GetClientRect(hwnd, &client);
        // Worked out at each paint, because the answer depends on which units are visible at the
        // moment. The brush is released at the end of this block.
        GdiObject<HBRUSH> brush(CreateSolidBrush(resolved_colour(colour_beneath(*window, *unit))));
        FillRect(dc, &client, brush.get());
        wchar_t text[512];
        // At most 511 characters and the closing NUL fit; a longer text is drawn cut off.
        const int length = GetWindowTextW(hwnd, text, 512);
        SetBkMode(dc, TRANSPARENT);
        const Rgb colour = unit->design->text_colour;
        // NO_COLOUR is tested here because resolved_colour would turn it into the button-face
        // colour, while text without a colour is to be black.
        SetTextColor(dc, colour == NO_COLOUR ? RGB(0, 0, 0) : resolved_colour(colour));
        HGDIOBJ old_font = SelectObject(dc, unit_font(*unit));
        // DT_VCENTER takes effect only together with DT_SINGLELINE, so the label stays on one
        // line.
        UINT format = DT_SINGLELINE;
        if (unit->design->flags & UNIT_CENTRE) format |= DT_CENTER;
        if (unit->design->flags & UNIT_MIDDLE) format |= DT_VCENTER;
        DrawTextW(dc, text, length, &client, format);
        // The unit's font must not stay selected in a device context that is about to be given
        // back.
        SelectObject(dc, old_font);
      }
      EndPaint(hwnd, &paint);
      return 0;
    }
    default:
      return DefWindowProcW(hwnd, message, wparam, lparam);
  }
}

void register_trans_label_class() {
  // create_units calls this for each window it fills; the flag limits the registration to the
  // first call.
  static bool registered = false;
  if (registered) return;
  WNDCLASSEXW label_class{};
  label_class.cbSize = sizeof(label_class);
  label_class.lpfnWndProc = trans_label_procedure;
  label_class.hInstance = instance();
  label_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  label_class.lpszClassName = TRANS_LABEL_CLASS;
  RegisterClassExW(&label_class);
  registered = true;
}

// Hot tracking and the hand cursor of picture buttons and hand-cursor units.
LRESULT CALLBACK unit_subclass_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, UINT_PTR,
                                         DWORD_PTR) {
  LoadedWindow* window = parent_window(hwnd);
  LoadedUnit* unit = window ? window->unit_with_handle(hwnd) : nullptr;
  if (unit) {
    switch (message) {
      case WM_SETCURSOR:
        if (unit->design->flags & UNIT_HAND_CURSOR) {
          SetCursor(LoadCursorW(nullptr, IDC_HAND));
          // TRUE ends the cursor handling; passed on, the message would let the control set its
          // class cursor again.
          return TRUE;
        }
        break;
      case WM_MOUSEMOVE:
        // TrackMouseEvent reports a single leave and is then spent. Testing the flag requests it
        // once per visit of the mouse and repaints once instead of at each move; WM_MOUSELEAVE
        // clears the flag, so the next visit starts anew.
        if (!unit->hot) {
          unit->hot = true;
          TRACKMOUSEEVENT track{sizeof(track), TME_LEAVE, hwnd, 0};
          TrackMouseEvent(&track);
          InvalidateRect(hwnd, nullptr, FALSE);
        }
        break;
      case WM_MOUSELEAVE:
        unit->hot = false;
        InvalidateRect(hwnd, nullptr, FALSE);
        break;
      default:
        break;
    }
  }
  // Mouse moves and leaves are passed on as well, since the button needs them for its own pressed
  // state.
  return DefSubclassProc(hwnd, message, wparam, lparam);
}

// A null name means that the kind has no control; create_unit deals with timers and menus before
// it asks.
struct ControlClass {
  const wchar_t* name;
  DWORD style;
  DWORD extended_style;
};

ControlClass control_class(const UnitDesign& design) {
  const unsigned flags = design.flags;
  switch (design.kind) {
    case UnitKind::Button:
      return {L"BUTTON", BS_PUSHBUTTON | BS_CENTER | BS_VCENTER, 0};
    case UnitKind::PicBtn:
      // An owner-drawn button sends WM_DRAWITEM to its parent, which is how draw_picture_button
      // comes to paint it.
      return {L"BUTTON", BS_OWNERDRAW, 0};
    case UnitKind::RadioButton:
      // This style does not check itself on a click; on_command sets the check. The check box
      // below uses the automatic style and needs no such help.
      return {L"BUTTON", BS_RADIOBUTTON | BS_LEFT | BS_VCENTER, 0};
    case UnitKind::CheckBox:
      return {L"BUTTON", BS_AUTOCHECKBOX | BS_LEFT | BS_VCENTER, 0};
    case UnitKind::TransLabel:
      return {TRANS_LABEL_CLASS, 0, 0};  // paints what lies beneath itself
    case UnitKind::Label: {
      DWORD style = (flags & UNIT_CENTRE) ? SS_CENTER : SS_LEFT;
      if (flags & UNIT_MIDDLE) style |= SS_CENTERIMAGE;
      return {L"STATIC", style, 0};
    }
    case UnitKind::EditBox:
      // Without ES_AUTOHSCROLL the box would accept no more text than fits its width.
      return {L"EDIT", static_cast<DWORD>(ES_AUTOHSCROLL | ((flags & UNIT_CENTRE) ? ES_CENTER : ES_LEFT)),
              (flags & UNIT_BORDER) ? WS_EX_CLIENTEDGE : 0u};
    case UnitKind::ComboBox:
      return {L"COMBOBOX", CBS_DROPDOWN | CBS_AUTOHSCROLL | WS_VSCROLL, 0};
    case UnitKind::ListView: {
      DWORD style = LVS_REPORT | LVS_SHOWSELALWAYS;
      if (flags & UNIT_SINGLE_SELECT) style |= LVS_SINGLESEL;
      // The design flag grants clickable headers, whereas the Windows style takes them away, hence
      // the reversed test.
      if (!(flags & UNIT_CLICKABLE_HEADERS)) style |= LVS_NOSORTHEADER;
      return {WC_LISTVIEWW, style, WS_EX_CLIENTEDGE};
    }
    case UnitKind::Timer:
    case UnitKind::Menu:
      break;
  }
  return {nullptr, 0, 0};
}

GdiObject<HBITMAP> load_bitmap(int id) {
  // An empty object stands for both no image and a failed load; draw_picture_button tests for it
  // before using an image.
  if (id == 0) return GdiObject<HBITMAP>();
  return GdiObject<HBITMAP>(static_cast<HBITMAP>(
      LoadImageW(instance(), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION)));
}

void set_up_list_view(LoadedUnit& unit) {
  const UnitDesign& design = *unit.design;
  DWORD extended = LVS_EX_DOUBLEBUFFER;
  if (design.flags & UNIT_FULL_ROW_SELECT) extended |= LVS_EX_FULLROWSELECT;
  if (design.flags & UNIT_GRID_LINES) extended |= LVS_EX_GRIDLINES;
  // The first value says which style bits to change and the second what to set them to; giving the
  // same bits twice turns them on and leaves the others alone.
  SendMessageW(unit.hwnd, LVM_SETEXTENDEDLISTVIEWSTYLE, extended, extended);
  int index = 0;
  for (const ListColumn& column : design.columns) {
    std::wstring title = to_wide(column.title);
    LVCOLUMNW lv_column{};
    lv_column.mask = LVCF_TEXT | LVCF_WIDTH | LVCF_SUBITEM;
    lv_column.pszText = title.data();
    lv_column.cx = column.width;
    // The column's position doubles as its subitem number, so three columns get 0, 1 and 2 and
    // cell texts are addressed in design order.
    lv_column.iSubItem = index;
    SendMessageW(unit.hwnd, LVM_INSERTCOLUMNW, index++, reinterpret_cast<LPARAM>(&lv_column));
  }
  if (design.state_images != 0 && design.state_image_size > 0) {
    GdiObject<HBITMAP> strip = load_bitmap(design.state_images);
    const int size = design.state_image_size;
    unit.state_images = ImageList_Create(size, size, ILC_COLOR32 | ILC_MASK, 8, 0);
    // The strip is cut into pieces as wide as one image: 48 by 16 pixels with size 16 give three.
    // The list keeps its own copy, so the strip can be freed at the end of this block.
    if (strip) ImageList_Add(unit.state_images, strip.get(), nullptr);
    SendMessageW(unit.hwnd, LVM_SETIMAGELIST, LVSIL_STATE, reinterpret_cast<LPARAM>(unit.state_images));
  }
}

HMENU build_menu(const UnitDesign& design) {
  HMENU bar = CreateMenu();
  HMENU popup = CreatePopupMenu();
  // Items are numbered from 1 in design order. The popup becomes part of the bar, so destroying
  // the bar frees both.
  UINT id = 1;
  for (const char* item : design.items) AppendMenuW(popup, MF_STRING, id++, to_wide(item).c_str());
  AppendMenuW(bar, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), to_wide(design.text).c_str());
  return bar;
}

// The face must not be null, which create_unit checks first. A name longer than 31 characters is
// cut to fit the fixed array.
HFONT create_design_font(const FontDesign& font) {
  LOGFONTW logical{};
  logical.lfHeight = font.height;
  logical.lfWeight = font.weight;
  logical.lfCharSet = static_cast<BYTE>(font.charset);
  const std::wstring face = to_wide(font.face);
  lstrcpynW(logical.lfFaceName, face.c_str(), LF_FACESIZE);
  return CreateFontIndirectW(&logical);
}

void create_unit(LoadedWindow& window, LoadedUnit& unit) {
  const UnitDesign& design = *unit.design;
  if (design.kind == UnitKind::Timer) {
    // The timer carries the unit's identifier, by which WM_TIMER finds the unit again. The period
    // is recorded only if the timer really started, since a unit with period 0 raises no ticks.
    if (design.interval_ms > 0 && SetTimer(window.hwnd, unit.id, design.interval_ms, nullptr))
      unit.interval_ms = design.interval_ms;
    return;
  }
  if (design.kind == UnitKind::Menu) {
    // The top-level item of the designs' menus is hidden: the menu exists but shows no bar.
    HMENU menu = build_menu(design);
    if (design.flags & UNIT_HIDDEN_ITEM) {
      unit.menu = menu;  // kept, never shown
    } else {
      // unit.menu stays null here; recording the menu there too would have it destroyed a second
      // time by the unit.
      SetMenu(window.hwnd, menu);  // the window owns it from now on
    }
    return;
  }
  const ControlClass control = control_class(design);
  DWORD style = WS_CHILD | WS_CLIPSIBLINGS | control.style;
  if (design.flags & UNIT_VISIBLE) style |= WS_VISIBLE;
  if (design.flags & UNIT_DISABLED) style |= WS_DISABLED;
  if (design.flags & UNIT_TAB_STOP) style |= WS_TABSTOP;
  // A combo box's height includes its drop-down list.
  const int height = design.kind == UnitKind::ComboBox ? design.height + 160 : design.height;
  // For a child window the menu argument carries the control identifier that WM_COMMAND and
  // WM_NOTIFY bring back. With the extra height, a combo box designed 20 high is created 180 high.
  unit.hwnd = CreateWindowExW(control.extended_style, control.name, to_wide(design.text).c_str(), style, design.left,
                              design.top, design.width, height, window.hwnd,
                              reinterpret_cast<HMENU>(static_cast<INT_PTR>(unit.id)), instance(), nullptr);
  // The unit stays in the list without a handle, so the other units keep their places and
  // identifiers.
  if (!unit.hwnd) return;
  // A combo box does not take its creation text into its edit field.
  if (design.kind == UnitKind::ComboBox) SetWindowTextW(unit.hwnd, to_wide(design.text).c_str());
  // The font has to be made before WM_SETFONT, which passes on whatever unit_font finds: this one
  // or the shared default. The control does not own it, so it must live as long as the control.
  if (design.font.face) unit.font.reset(create_design_font(design.font));
  SendMessageW(unit.hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(unit_font(unit)), FALSE);
  if (design.back_colour != NO_COLOUR) unit.back_brush.reset(CreateSolidBrush(resolved_colour(design.back_colour)));
  if (design.kind == UnitKind::PicBtn) {
    unit.normal_image = load_bitmap(design.images.normal);
    unit.hot_image = load_bitmap(design.images.hot);
    unit.pressed_image = load_bitmap(design.images.pressed);
    unit.disabled_image = load_bitmap(design.images.disabled);
  }
  // The designs give edit boxes no length limit; left alone, the control stops typing and
  // pastes at its default (32,767 characters on Windows, 30,000 under Wine), which a long
  // file name or address can reach. 0 lifts the cap to the control's maximum.
  if (design.kind == UnitKind::EditBox) SendMessageW(unit.hwnd, EM_SETLIMITTEXT, 0, 0);
  if (design.kind == UnitKind::ListView) set_up_list_view(unit);
  if (design.kind == UnitKind::PicBtn || (design.flags & UNIT_HAND_CURSOR))
    SetWindowSubclass(unit.hwnd, unit_subclass_procedure, 1, 0);
}

}  // namespace

HFONT default_font() {
  // Created on the first call from the system's message-box font and shared by all units without a
  // font of their own, so callers must not delete it.
  static GdiObject<HFONT> font = [] {
    NONCLIENTMETRICSW metrics{};
    metrics.cbSize = sizeof(metrics);
    SystemParametersInfoW(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return GdiObject<HFONT>(CreateFontIndirectW(&metrics.lfMessageFont));
  }();
  return font.get();
}

COLORREF resolved_colour(Rgb colour) {
  // The system colour is looked up at each call. Other values pass unchanged, as Rgb and COLORREF
  // have the same layout.
  if (colour == BUTTON_FACE_COLOUR || colour == NO_COLOUR) return GetSysColor(COLOR_BTNFACE);
  return colour;
}

Rgb colour_beneath(const LoadedWindow& window, const LoadedUnit& unit) {
  const UnitDesign& self = *unit.design;
  bool below = false;
  for (const LoadedUnit& other : window.units) {
    if (&other == &unit) {
      below = true;
      continue;
    }
    const UnitDesign& d = *other.design;
    // Only units after this one in the design can lie beneath it, and the first that fits is the
    // topmost of them. A label at (10, 10) sized 50 by 20 lies within a later panel at (0, 0)
    // sized 200 by 100, since 200 >= 60 and 100 >= 30; a partial overlap does not count.
    if (!below || d.back_colour == NO_COLOUR || !other.hwnd || !IsWindowVisible(other.hwnd)) continue;
    if (d.left <= self.left && d.top <= self.top && d.left + d.width >= self.left + self.width &&
        d.top + d.height >= self.top + self.height)
      return d.back_colour;
  }
  return window.design->background;
}

bool draw_picture_button(LoadedWindow& window, const DRAWITEMSTRUCT& item) {
  const LoadedUnit* unit = window.unit_with_handle(item.hwndItem);
  if (!unit || unit->design->kind != UnitKind::PicBtn) return false;
  // The image for the state, falling back to the normal image where the design has none.
  HBITMAP image = unit->normal_image.get();
  // Disabled goes before pressed, and pressed before hot. A pressed button without a pressed image
  // takes the hot one, and failing that the normal one.
  if ((item.itemState & ODS_DISABLED) && unit->disabled_image) image = unit->disabled_image.get();
  else if ((item.itemState & ODS_SELECTED) && unit->pressed_image) image = unit->pressed_image.get();
  else if ((item.itemState & ODS_SELECTED || unit->hot) && unit->hot_image) image = unit->hot_image.get();
  FillRect(item.hDC, &item.rcItem, window.background.get());
  if (image) {
    HDC source = CreateCompatibleDC(item.hDC);
    HGDIOBJ old = SelectObject(source, image);
    // The image is copied at its own size from its top left corner, not stretched; what exceeds
    // the button is cut off.
    BitBlt(item.hDC, 0, 0, item.rcItem.right, item.rcItem.bottom, source, 0, 0, SRCCOPY);
    // The bitmap must be released from this context, because the unit keeps it for the next paint
    // and a bitmap can be selected into just one context at a time.
    SelectObject(source, old);
    DeleteDC(source);
  }
  return true;
}

void create_units(LoadedWindow& window) {
  register_trans_label_class();
  // Sized once, before handles and menus exist. Units must not be moved later: a move copies the
  // raw menu handle, and the source's destructor would destroy the menu.
  window.units.resize(window.design->units.size());
  int id = FIRST_UNIT_ID;
  for (std::size_t i = 0; i < window.units.size(); ++i) {
    window.units[i].design = &window.design->units[i];
    // The first unit gets 1000, the third 1002; timers and menus take a number as well, so a
    // unit's place in the design fixes its identifier.
    window.units[i].id = id++;
  }
  // A new child window goes beneath its siblings, so the units, created in design order,
  // lie as the design has them: earlier ones above later ones (the Tab order follows).
  for (LoadedUnit& unit : window.units) create_unit(window, unit);
}
