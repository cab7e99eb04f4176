// The skin kit: SkinH_AttachRes takes a skin file and from then on draws every window of
// the calling thread with it, those that exist and those created later. A thread-local
// CBT hook subclasses each new window; the subclass answers the colour messages, keeps
// the skin's font on every control, gives list and tree views the skin's colours, draws push
// buttons owner-drawn and fills window backgrounds.
#include <windows.h>
#include <commctrl.h>

#include "skin_kit/skin_state.h"
#include "skin_kit/window_table.h"

SkinResources active;

namespace {

HHOOK hook;
DWORD hook_thread;

enum class Kind { other, button, list_view, list_header, tree_view, own_label, edit, static_text };

Kind kind_of(HWND hwnd) {
  wchar_t name[32];
  if (!GetClassNameW(hwnd, name, 32)) return Kind::other;
  if (lstrcmpiW(name, L"Button") == 0) return Kind::button;
  if (lstrcmpiW(name, WC_LISTVIEWW) == 0) return Kind::list_view;
  if (lstrcmpiW(name, WC_HEADERW) == 0) return Kind::list_header;
  if (lstrcmpiW(name, WC_TREEVIEWW) == 0) return Kind::tree_view;
  if (lstrcmpiW(name, L"Edit") == 0) return Kind::edit;
  if (lstrcmpiW(name, L"Static") == 0) return Kind::static_text;
  // A control of a class that the program registered itself, with no controls of its
  // own, is one of the program's own labels (its transparent label): the kit draws it.
  // The class's module alone does not tell: Wine files the common controls (the folder
  // dialog's tree) under the program's module, and painting those as labels wiped their
  // items. The system's controls are global classes; the program's label is not.
  const bool child = GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD;
  const bool own_class =
      reinterpret_cast<HMODULE>(GetClassLongPtrW(hwnd, GCLP_HMODULE)) == GetModuleHandleW(nullptr) &&
      !(GetClassLongW(hwnd, GCL_STYLE) & CS_GLOBALCLASS);
  if (child && own_class && !GetWindow(hwnd, GW_CHILD)) return Kind::own_label;
  return Kind::other;
}

bool is_push_button_style(LONG style) {
  const LONG type = style & BS_TYPEMASK;
  return (type == BS_PUSHBUTTON || type == BS_DEFPUSHBUTTON) && !(style & (BS_BITMAP | BS_ICON));
}

// Windows and dialogs get the skin's background; pop-ups without a caption (menus,
// tooltips, drop-down lists) keep drawing their own.
bool is_framed_window(HWND hwnd) {
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  return !(style & WS_CHILD) && (style & WS_CAPTION) == WS_CAPTION;
}

TakenButton taken_button(HWND hwnd) {
  const WindowRecord* record = find_window_record(hwnd);
  return record ? record->button : TakenButton::none;
}

TakenButton button_kind(LONG style) {
  return (style & BS_TYPEMASK) == BS_DEFPUSHBUTTON ? TakenButton::default_button : TakenButton::plain;
}

LRESULT CALLBACK skin_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam);

// Push buttons become owner-drawn, so every state change reaches the kit's drawing; the
// default flag is kept aside for the dialog manager.
// Only a subclassed button is taken over: its record keeps the default flag.
void take_over_button(HWND hwnd) {
  WindowRecord* record = find_window_record(hwnd);
  const LONG style = GetWindowLongW(hwnd, GWL_STYLE);
  if (!record || record->button != TakenButton::none || !is_push_button_style(style)) return;
  record->button = button_kind(style);
  SetWindowLongW(hwnd, GWL_STYLE, (style & ~BS_TYPEMASK) | BS_OWNERDRAW);
}

void apply_skin(HWND hwnd) {
  if (!active.font) return;
  switch (kind_of(hwnd)) {
    case Kind::list_view:
      SendMessageW(hwnd, LVM_SETBKCOLOR, 0, skin_colour(LIST_BACKGROUND));
      SendMessageW(hwnd, LVM_SETTEXTBKCOLOR, 0, skin_colour(LIST_BACKGROUND));
      SendMessageW(hwnd, LVM_SETTEXTCOLOR, 0, skin_colour(LIST_TEXT));
      // The list's new background must not be painted over its column header.
      SetWindowLongW(hwnd, GWL_STYLE, GetWindowLongW(hwnd, GWL_STYLE) | WS_CLIPCHILDREN);
      break;
    case Kind::tree_view:
      // A tree (the folder dialog's) is a list of items too: the same colours as lists.
      SendMessageW(hwnd, TVM_SETBKCOLOR, 0, skin_colour(LIST_BACKGROUND));
      SendMessageW(hwnd, TVM_SETTEXTCOLOR, 0, skin_colour(LIST_TEXT));
      break;
    case Kind::button:
      take_over_button(hwnd);
      break;
    default:
      break;
  }
  // Without a redraw of its own: a window being created is not on screen yet, and an
  // attach redraws every window it skins once all of them have the skin.
  if (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD) SendMessageW(hwnd, WM_SETFONT, reinterpret_cast<WPARAM>(active.font), FALSE);
}

void subclass(HWND hwnd) {
  if (find_window_record(hwnd)) return;
  const LONG_PTR previous = GetWindowLongPtrW(hwnd, GWLP_WNDPROC);
  if (!previous) return;
  WindowRecord* record = add_window_record(hwnd);
  if (!record) return;
  record->previous = reinterpret_cast<WNDPROC>(previous);
  SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(skin_procedure));
}

// Gives a window its own procedure back when nothing has subclassed it after the kit;
// its record goes either way, so a later handle of the same value starts afresh.
void release(HWND hwnd) {
  const WindowRecord* record = find_window_record(hwnd);
  if (!record) return;
  if (GetWindowLongPtrW(hwnd, GWLP_WNDPROC) == reinterpret_cast<LONG_PTR>(skin_procedure))
    SetWindowLongPtrW(hwnd, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(record->previous));
  remove_window_record(hwnd);
}

LRESULT control_colour(HDC dc, SkinColour text, SkinColour back) {
  SetTextColor(dc, skin_colour(text));
  SetBkColor(dc, skin_colour(back));
  return reinterpret_cast<LRESULT>(skin_brush(back));
}

// The skin's answers to the drawing messages; false leaves the message to the window.
bool answer_drawing(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam, LRESULT& result) {
  HDC dc = reinterpret_cast<HDC>(wparam);
  switch (message) {
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORBTN:
      result = control_colour(dc, LABEL_TEXT, LABEL_BACKGROUND);
      return true;
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
      result = control_colour(dc, EDIT_TEXT, EDIT_BACKGROUND);
      return true;
    case WM_CTLCOLORDLG:
      result = reinterpret_cast<LRESULT>(skin_brush(WINDOW_BACKGROUND));
      return true;
    case WM_ERASEBKGND: {
      if (kind_of(hwnd) == Kind::list_header) {  // painted whole in WM_PAINT
        result = TRUE;
        return true;
      }
      if (!is_framed_window(hwnd)) return false;
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(dc, &client, skin_brush(WINDOW_BACKGROUND));
      result = TRUE;
      return true;
    }
    case WM_DRAWITEM: {
      const auto& item = *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam);
      if (item.CtlType != ODT_BUTTON || taken_button(item.hwndItem) == TakenButton::none) return false;
      draw_push_button(item);
      result = TRUE;
      return true;
    }
    case WM_PAINT:
      switch (kind_of(hwnd)) {
        case Kind::own_label:
          paint_own_label(hwnd);
          break;
        case Kind::list_header:
          // Drawn by the kit: left to itself, the header takes the list's text colour
          // onto its own button face, where the titles cannot be read.
          paint_list_header(hwnd);
          break;
        default:
          return false;
      }
      result = 0;
      return true;
    default:
      return false;
  }
}

LRESULT CALLBACK skin_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  WindowRecord* record = find_window_record(hwnd);
  if (!record) return DefWindowProcW(hwnd, message, wparam, lparam);
  const WNDPROC previous = record->previous;
  const bool skinned = active.font != nullptr;
  if (LRESULT result = 0; skinned && answer_drawing(hwnd, message, wparam, lparam, result)) return result;
  // The drawing may have run other windows' code; the record is looked up again.
  record = find_window_record(hwnd);
  const TakenButton button = record ? record->button : TakenButton::none;
  switch (message) {
    case WM_SETFONT:
      if (skinned && (GetWindowLongW(hwnd, GWL_STYLE) & WS_CHILD)) wparam = reinterpret_cast<WPARAM>(active.font);
      break;
    case BM_SETSTYLE:
      // The dialog manager moves the default flag between buttons: keep it aside and
      // the button owner-drawn.
      if (button != TakenButton::none && is_push_button_style(static_cast<LONG>(wparam))) {
        record->button = button_kind(static_cast<LONG>(wparam));
        wparam = (wparam & ~BS_TYPEMASK) | BS_OWNERDRAW;
      }
      break;
    case WM_GETDLGCODE:
      if (button != TakenButton::none)
        return DLGC_BUTTON | (button == TakenButton::default_button ? DLGC_DEFPUSHBUTTON : DLGC_UNDEFPUSHBUTTON);
      break;
    case WM_CREATE: {
      const LRESULT result = CallWindowProcW(previous, hwnd, message, wparam, lparam);
      if (result != -1) apply_skin(hwnd);
      return result;
    }
    case WM_NCDESTROY:
      // The last message: the record goes, and the window's own procedure ends it.
      release(hwnd);
      return CallWindowProcW(previous, hwnd, message, wparam, lparam);
    default:
      break;
  }
  return CallWindowProcW(previous, hwnd, message, wparam, lparam);
}

LRESULT CALLBACK creation_hook(int code, WPARAM wparam, LPARAM lparam) {
  if (code == HCBT_CREATEWND) subclass(reinterpret_cast<HWND>(wparam));
  return CallNextHookEx(hook, code, wparam, lparam);
}

BOOL CALLBACK skin_child(HWND hwnd, LPARAM) {
  subclass(hwnd);
  apply_skin(hwnd);
  return TRUE;
}

BOOL CALLBACK skin_top_level(HWND hwnd, LPARAM) {
  subclass(hwnd);
  apply_skin(hwnd);
  EnumChildWindows(hwnd, skin_child, 0);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_FRAME);
  return TRUE;
}

BOOL CALLBACK release_child(HWND hwnd, LPARAM) {
  release(hwnd);
  return TRUE;
}

BOOL CALLBACK release_top_level(HWND hwnd, LPARAM) {
  EnumChildWindows(hwnd, release_child, 0);
  release(hwnd);
  return TRUE;
}

bool create_resources(const Skin& skin, SkinResources& made) {
  made.skin = skin;
  for (int i = 0; i < SKIN_COLOUR_COUNT; ++i) made.brushes[i] = CreateSolidBrush(skin.colours[i]);
  made.font = CreateFontW(skin.font_height, 0, 0, 0, skin.font_weight, FALSE, FALSE, FALSE, DEFAULT_CHARSET,
                          OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, CLEARTYPE_QUALITY, DEFAULT_PITCH, skin.face);
  bool complete = made.font != nullptr;
  for (HBRUSH brush : made.brushes) complete = complete && brush;
  return complete;
}

void delete_resources(SkinResources& resources) {
  for (HBRUSH& brush : resources.brushes) {
    if (brush) DeleteObject(brush);
    brush = nullptr;
  }
  if (resources.font) DeleteObject(resources.font);
  resources.font = nullptr;
}

}  // namespace

HBRUSH skin_brush(SkinColour colour) { return active.brushes[colour]; }
COLORREF skin_colour(SkinColour colour) { return active.skin.colours[colour]; }

// data, length: a skin file. text: reserved for a skin password, which this format has
// none of; ignored like the three values. Answers 0 when the skin is attached.
extern "C" __declspec(dllexport) int __stdcall SkinH_AttachRes(const unsigned char* data, int length,
                                                               const char* text, int value_1, int value_2,
                                                               int value_3) {
  (void)text, (void)value_1, (void)value_2, (void)value_3;
  Skin skin;
  if (int refused = parse_skin(data, length, skin)) return refused;
  SkinResources made;
  if (!create_resources(skin, made)) {
    delete_resources(made);
    return SKIN_NO_RESOURCES;
  }
  // The old font and brushes go only after every window has the new ones.
  SkinResources previous = active;
  active = made;
  if (!hook) {
    hook_thread = GetCurrentThreadId();
    hook = SetWindowsHookExW(WH_CBT, creation_hook, nullptr, hook_thread);
  }
  EnumThreadWindows(GetCurrentThreadId(), skin_top_level, 0);
  delete_resources(previous);
  return SKIN_OK;
}

// No C runtime runs for a DLL mapped from memory, so this is the whole start-up. At
// detach the kit lets go of every window it can, so that none calls into released code.
extern "C" BOOL WINAPI skin_entry(HINSTANCE, DWORD reason, LPVOID) {
  if (reason == DLL_PROCESS_DETACH) {
    if (hook) UnhookWindowsHookEx(hook);
    hook = nullptr;
    if (hook_thread) EnumThreadWindows(hook_thread, release_top_level, 0);
    delete_resources(active);
  }
  return TRUE;
}
