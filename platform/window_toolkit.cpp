// Windows from designs: creation, message routing to units and events, the message loop.
// Nothing above the platform sees a window message: WM_COMMAND, WM_NOTIFY, WM_TIMER and
// the colour messages are turned into the events and colours of the units here.
#include "platform/window_toolkit.h"

#include <windows.h>
#include <commctrl.h>

#include <cstring>
#include <optional>

#include "platform/runtime.h"
#include "platform/text.h"
#include "platform/thread_windows.h"
#include "platform/ui_thread_call.h"
#include "platform/window_internal.h"

namespace {

// Keeps one record per loaded window and turns the messages Windows sends to it into calls of the
// design's handlers. load_window adds the record, passes its address to window_procedure through
// CreateWindowExW, builds the units and raises the created event. From then on pump_one_message
// feeds the procedure, which finds the unit by identifier or handle and reports events through
// raise_event, where the binding table picks the handler. WM_NCDESTROY removes the record, and
// removing the last one posts the quit message that ends the loops. Handlers may run loops of
// their own, so a record can vanish while its caller is still on the stack.
constexpr wchar_t WINDOW_CLASS[] = L"QingshengDesignWindow";

// Records are held by pointer, so their addresses stay fixed when the vector grows. The window's
// user data and the reference in load_window depend on that, because a handler may load another
// window meanwhile.
std::vector<std::unique_ptr<LoadedWindow>>& loaded_windows() {
  static std::vector<std::unique_ptr<LoadedWindow>> windows;
  return windows;
}

// The type held in the variant decides how many numbers are passed on: a key handler gets a and b,
// a mouse handler all three, a plain handler none.
void call_handler(const AnyHandler& handler, int a, int b, int c) {
  if (auto plain = std::get_if<Handler>(&handler)) (*plain)();
  else if (auto key = std::get_if<KeyHandler>(&handler)) (*key)(a, b);
  else if (auto mouse = std::get_if<MouseHandler>(&handler)) (*mouse)(a, b, c);
}

void on_command(LoadedWindow& window, int id, int code) {
  if (id == IDCANCEL && (window.design->flags & WINDOW_ESC_CLOSES)) {  // Esc, by IsDialogMessage
    PostMessageW(window.hwnd, WM_CLOSE, 0, 0);
    return;
  }
  // Identifiers of no unit end here, such as the IDOK that IsDialogMessage can send for Enter;
  // units are numbered from 1000.
  LoadedUnit* unit = window.unit_with_id(id);
  if (!unit) return;
  const char* name = unit->design->name;
  switch (unit->design->kind) {
    case UnitKind::Button:
      if (code == BN_CLICKED) raise_event(window, name, UnitEvent::button_clicked);
      break;
    case UnitKind::PicBtn:
      if (code == BN_CLICKED) raise_event(window, name, UnitEvent::picture_button_clicked);
      break;
    case UnitKind::RadioButton:
      if (code != BN_CLICKED) break;
      // A radio button checks itself when clicked; unchecking the others is the handlers' part.
      SendMessageW(unit->hwnd, BM_SETCHECK, BST_CHECKED, 0);
      // Raised after the check is set, so a handler that reads the state already finds the button
      // checked.
      raise_event(window, name, UnitEvent::clicked);
      break;
    case UnitKind::CheckBox:
      // The control is a BS_AUTOCHECKBOX and has toggled itself before this notification, so
      // nothing is set here.
      if (code == BN_CLICKED) raise_event(window, name, UnitEvent::clicked);
      break;
    case UnitKind::EditBox:
      // EN_CHANGE also arrives while the program writes the text; the flag keeps such a write from
      // being reported as a user's edit.
      if (code == EN_CHANGE && !unit->program_write) raise_event(window, name, UnitEvent::content_changed);
      break;
    case UnitKind::ComboBox:
      if (code == CBN_EDITCHANGE && !unit->program_write) raise_event(window, name, UnitEvent::edit_text_changed);
      break;
    default:
      break;
  }
}

void on_notify(LoadedWindow& window, const NMHDR& header) {
  LoadedUnit* unit = window.unit_with_id(static_cast<int>(header.idFrom));
  // The kind must be known before the casts below: another control's NM_DBLCLK need not carry an
  // NMITEMACTIVATE behind its header.
  if (!unit || unit->design->kind != UnitKind::ListView) return;
  const char* name = unit->design->name;
  switch (header.code) {
    case NM_CLICK:
      raise_event(window, name, UnitEvent::list_clicked);
      break;
    case NM_DBLCLK: {
      const auto& item = reinterpret_cast<const NMITEMACTIVATE&>(header);
      raise_event(window, name, UnitEvent::mouse_double_click, item.ptAction.x, item.ptAction.y,
                  static_cast<int>(item.uKeyFlags));
      break;
    }
    case LVN_KEYDOWN: {
      const auto& key = reinterpret_cast<const NMLVKEYDOWN&>(header);
      raise_event(window, name, UnitEvent::key_down, key.wVKey, static_cast<int>(key.flags));
      break;
    }
    default:
      break;
  }
}

LRESULT on_control_colour(LoadedWindow& window, HDC dc, HWND control, UINT message) {
  LoadedUnit* unit = window.unit_with_handle(control);
  const Rgb back = unit ? unit->design->back_colour : NO_COLOUR;
  if (unit && unit->design->text_colour != NO_COLOUR) SetTextColor(dc, resolved_colour(unit->design->text_colour));
  // The brush paints the control's background and the background colour fills the cells behind its
  // letters, so both use the same colour. The record owns the brush, because the control still
  // paints with it after this call has returned.
  if (unit && unit->back_brush) {
    SetBkColor(dc, resolved_colour(back));
    return reinterpret_cast<LRESULT>(unit->back_brush.get());
  }
  // An edit box without a colour of its own keeps the system's edit background. A disabled one
  // asks with WM_CTLCOLORSTATIC instead, so it passes this test and takes the window's background.
  if (message == WM_CTLCOLOREDIT) return DefWindowProcW(window.hwnd, message, reinterpret_cast<WPARAM>(dc),
                                                        reinterpret_cast<LPARAM>(control));
  SetBkColor(dc, resolved_colour(window.design->background));
  return reinterpret_cast<LRESULT>(window.background.get());
}

void forget_window(HWND hwnd) {
  auto& windows = loaded_windows();
  // Erasing the record also frees its units with their fonts, brushes and images. At WM_NCDESTROY
  // the child windows are already destroyed, so no control still uses them.
  std::erase_if(windows, [hwnd](const auto& window) { return window->hwnd == hwnd; });
  if (windows.empty()) PostQuitMessage(0);
}

LRESULT CALLBACK window_procedure(HWND hwnd, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message == WM_NCCREATE) {
    auto* window = static_cast<LoadedWindow*>(reinterpret_cast<CREATESTRUCTW*>(lparam)->lpCreateParams);
    window->hwnd = hwnd;
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(window));
  }
  auto* window = reinterpret_cast<LoadedWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  if (!window) return DefWindowProcW(hwnd, message, wparam, lparam);
  if (const auto answer = answer_timer_interval_query(*window, message, wparam)) return *answer;
  switch (message) {
    case WM_COMMAND:
      on_command(*window, LOWORD(wparam), HIWORD(wparam));
      return 0;
    case WM_NOTIFY:
      on_notify(*window, *reinterpret_cast<const NMHDR*>(lparam));
      return 0;
    case WM_TIMER:
      if (LoadedUnit* unit = window->unit_with_id(static_cast<int>(wparam)); unit && unit->interval_ms > 0)
        raise_event(*window, unit->design->name, UnitEvent::timer_tick);
      return 0;
    case WM_DRAWITEM:
      if (draw_picture_button(*window, *reinterpret_cast<const DRAWITEMSTRUCT*>(lparam))) return TRUE;
      break;
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      return on_control_colour(*window, reinterpret_cast<HDC>(wparam), reinterpret_cast<HWND>(lparam), message);
    case WM_ERASEBKGND: {
      RECT client;
      GetClientRect(hwnd, &client);
      FillRect(reinterpret_cast<HDC>(wparam), &client, window->background.get());
      return TRUE;
    }
    case WM_DESTROY:
      raise_event(*window, "", UnitEvent::window_destroying);
      return 0;
    case WM_NCDESTROY:
      SetWindowLongPtrW(hwnd, GWLP_USERDATA, 0);
      forget_window(hwnd);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(hwnd, message, wparam, lparam);
}

void register_window_class() {
  static bool registered = false;
  if (registered) return;
  prepare_ui_thread_calls();  // the thread that builds windows is the one that serves them
  INITCOMMONCONTROLSEX controls{sizeof(controls), ICC_LISTVIEW_CLASSES | ICC_STANDARD_CLASSES};
  InitCommonControlsEx(&controls);
  // The class has no background brush because its windows differ in colour; WM_ERASEBKGND fills
  // each one from its own record.
  WNDCLASSEXW window_class{};
  window_class.cbSize = sizeof(window_class);
  window_class.lpfnWndProc = window_procedure;
  window_class.hInstance = GetModuleHandleW(nullptr);
  window_class.hCursor = LoadCursorW(nullptr, IDC_ARROW);
  window_class.hIcon = LoadIconW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(1));
  window_class.lpszClassName = WINDOW_CLASS;
  RegisterClassExW(&window_class);
  registered = true;
}

DWORD window_style(unsigned flags) {
  // WS_VISIBLE is left out because load_window shows the window itself, once the units exist.
  DWORD style = WS_OVERLAPPED | WS_CAPTION | WS_CLIPCHILDREN;
  if (flags & WINDOW_SYSTEM_MENU) style |= WS_SYSMENU;
  if (flags & WINDOW_MINIMIZE_BOX) style |= WS_MINIMIZEBOX;
  if (flags & WINDOW_MAXIMIZE_BOX) style |= WS_MAXIMIZEBOX;
  if (!(flags & WINDOW_FIXED_FRAME)) style |= WS_THICKFRAME;
  return style;
}

POINT window_position(const WindowDesign& design) {
  if (!(design.flags & WINDOW_CENTRED)) return {design.left, design.top};
  RECT work{};
  SystemParametersInfoW(SPI_GETWORKAREA, 0, &work, 0);
  // With a work area of 1920 by 1040 at the origin, a window of 800 by 600 goes to x = (1920 -
  // 800) / 2 = 560 and y = (1040 - 600) / 2 = 220.
  return {work.left + (work.right - work.left - design.width) / 2, work.top + (work.bottom - work.top - design.height) / 2};
}

// One message of the loop: keyboard navigation between units (Tab, and Esc for windows
// that close with it) goes through IsDialogMessage of the unit's window.
bool pump_one_message() {
  MSG message;
  const BOOL got = GetMessageW(&message, nullptr, 0, 0);
  if (got == 0) {
    PostQuitMessage(static_cast<int>(message.wParam));  // so that every enclosing loop ends too
    return false;
  }
  if (got < 0) return false;
  HWND root = message.hwnd ? GetAncestor(message.hwnd, GA_ROOT) : nullptr;
  // IsDialogMessageW translates and dispatches what it accepts, so returning here keeps the
  // message from being handled twice. Message boxes and other windows without a record take the
  // plain path below.
  if (root && loaded_window_of(root) && IsDialogMessageW(root, &message)) return true;
  TranslateMessage(&message);
  DispatchMessageW(&message);
  return true;
}

}  // namespace

LoadedUnit::~LoadedUnit() {
  // Holds just a hidden menu; one attached with SetMenu is destroyed with its window and is not
  // recorded here.
  if (menu) DestroyMenu(menu);
}

LoadedUnit* LoadedWindow::unit_named(const char* name) {
  for (auto& unit : units)
    if (std::strcmp(unit.design->name, name) == 0) return &unit;
  return nullptr;
}

LoadedUnit* LoadedWindow::unit_with_id(int id) {
  for (auto& unit : units)
    if (unit.id == id) return &unit;
  return nullptr;
}

// Timers, menus and controls that failed to be created have no handle; skipping them keeps a null
// handle from matching.
LoadedUnit* LoadedWindow::unit_with_handle(HWND handle) {
  for (auto& unit : units)
    if (unit.hwnd && unit.hwnd == handle) return &unit;
  return nullptr;
}

// A design is recognised by its address, so a copy of it would count as a different window.
LoadedWindow* loaded_window(const WindowDesign& design) {
  for (const auto& window : loaded_windows())
    if (window->design == &design) return window.get();
  return nullptr;
}

LoadedWindow* loaded_window_of(HWND hwnd) {
  for (const auto& window : loaded_windows())
    if (window->hwnd == hwnd) return window.get();
  return nullptr;
}

void raise_event(const LoadedWindow& window, const char* unit, UnitEvent event, int a, int b, int c) {
  if (program_is_ending()) return;  // once the program ends, no handler runs any more
  if (!window.design->bindings) return;
  // The first matching binding wins and a later duplicate never runs. The handler may have
  // destroyed the window, so nothing here touches the record after the call.
  for (const Binding& binding : window.design->bindings())
    if (binding.event == event && std::strcmp(binding.unit, unit) == 0) {
      call_handler(binding.handler, a, b, c);
      return;
    }
}

bool load_window(const WindowDesign& design, bool modal, const WindowDesign* owner) {
  if (loaded_window(design)) return false;
  register_window_class();
  auto& window = *loaded_windows().emplace_back(std::make_unique<LoadedWindow>());
  window.design = &design;
  window.background.reset(CreateSolidBrush(resolved_colour(design.background)));
  const POINT position = window_position(design);
  const LoadedWindow* owner_window = owner ? loaded_window(*owner) : nullptr;
  CreateWindowExW((design.flags & WINDOW_TOPMOST) ? WS_EX_TOPMOST : 0, WINDOW_CLASS, to_wide(design.caption).c_str(),
                  window_style(design.flags), position.x, position.y, design.width, design.height,
                  owner_window ? owner_window->hwnd : nullptr, nullptr, GetModuleHandleW(nullptr), &window);
  if (!window.hwnd) {
    loaded_windows().pop_back();
    return false;
  }
  const HWND hwnd = window.hwnd;
  create_units(window);
  // A modal window is the one the user works in; any other that opens while a box or a
  // modal window shows waits disabled like the rest.
  std::optional<ThreadWindowsDisabled> others;
  if (modal) others.emplace(hwnd);
  else ThreadWindowsDisabled::include_new_window(hwnd);
  // Shown without drawing and left invalid whole: the created handler, which runs next,
  // fills the window or restyles it (the skin's attach redraws every unit), so the window
  // is erased and painted once, in its final look, when the message loop (its own, or that
  // of a box the handler opens) runs next. A plain ShowWindow erased every unit at once and
  // UpdateWindow painted them, work thrown away that cost about a third of the main
  // window's time to the usage prompt under Wine. The ShowWindow that follows changes
  // nothing on screen; it keeps the show mode the program was started with.
  SetWindowPos(hwnd, nullptr, 0, 0, 0, 0, SWP_SHOWWINDOW | SWP_NOREDRAW | SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER);
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
  ShowWindow(hwnd, SW_SHOWNORMAL);
  raise_event(window, "", UnitEvent::window_created);
  if (modal) {
    while (IsWindow(hwnd) && pump_one_message()) {
    }
  }
  return true;
}

bool load_start_window(const WindowDesign& design) { return load_window(design, false, nullptr); }

bool is_window_loaded(const WindowDesign& design) { return loaded_window(design) != nullptr; }

void close_window(const WindowDesign& design) {
  if (LoadedWindow* window = loaded_window(design)) PostMessageW(window->hwnd, WM_CLOSE, 0, 0);
}

std::intptr_t window_handle_of(const WindowDesign& design) {
  const LoadedWindow* window = loaded_window(design);
  return window ? reinterpret_cast<std::intptr_t>(window->hwnd) : 0;
}

void run_message_loop() {
  while (pump_one_message()) {
  }
}
