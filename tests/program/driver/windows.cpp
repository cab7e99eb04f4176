// Reading and working the windows of another process.
#include <algorithm>
#include <cstring>
#include <cwctype>

#include "platform/clipboard.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "platform/timer_interval_query.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {
namespace {

// A window whose thread is stuck must fail the test, not hang it.
constexpr UINT SEND_TIMEOUT_MS = 5000;

// The text the system keeps for a window, read without asking the window.
std::wstring internal_text(HWND window) {
  // Longer texts are cut at 255 characters, which is enough for an error message.
  wchar_t text[256] = {};
  InternalGetWindowText(window, text, 256);
  return text;
}

// A window that went meanwhile (programs make and drop short-lived windows) answers 0.
LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, SEND_TIMEOUT_MS, &result)) return result;
  // Checked after the failure, since the window may vanish while the message is under way. Callers
  // then see 0, which window_text turns into an empty string.
  if (!IsWindow(window)) return 0;
  throw DriverError("the window \"" + to_gbk(internal_text(window)) + "\" did not answer message " +
                    std::to_string(message));
}

// Window class names ignore case, so "button" finds "Button". Names of different lengths are
// unequal.
bool same_class(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                    [](char x, char y) { return std::towlower(x) == std::towlower(y); });
}

BOOL CALLBACK collect(HWND window, LPARAM list) {
  reinterpret_cast<std::vector<Window>*>(list)->emplace_back(window);
  return TRUE;
}

POINT centre_on_screen(HWND window) {
  RECT rect{};
  GetWindowRect(window, &rect);
  return {(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
}

void mouse_event_at(POINT point, DWORD flags) {
  // Absolute coordinates are in 1/65536 of the primary screen.
  INPUT input{};
  input.type = INPUT_MOUSE;
  // The added 1 makes up for rounding. On a screen 1920 wide, pixel 1 gives 34, which scaled back
  // and rounded down is pixel 0; 35 gives pixel 1.
  input.mi.dx = MulDiv(point.x, 65536, GetSystemMetrics(SM_CXSCREEN)) + 1;
  input.mi.dy = MulDiv(point.y, 65536, GetSystemMetrics(SM_CYSCREEN)) + 1;
  // The move flag goes with button events too, so a press lands on the point given; flags of 0 are
  // a plain move.
  input.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_MOVE;
  SendInput(1, &input, sizeof input);
}

}  // namespace

std::string window_text(HWND window) {
  // The length excludes the terminator, so "abc" needs a buffer of 4. The text can change between
  // the two messages, hence the smaller of both counts below.
  const auto length = static_cast<std::size_t>(send(window, WM_GETTEXTLENGTH, 0, 0));
  std::wstring text(length + 1, L'\0');
  const auto copied = static_cast<std::size_t>(
      send(window, WM_GETTEXT, text.size(), reinterpret_cast<LPARAM>(text.data())));
  text.resize(std::min(copied, length));
  return to_gbk(text);
}

bool Window::exists() const { return IsWindow(handle_) != 0; }

std::string Window::class_name() const {
  wchar_t name[256] = {};
  GetClassNameW(handle_, name, 256);
  return to_gbk(name);
}

bool Window::enabled() const { return IsWindowEnabled(handle_) != 0; }
bool Window::visible() const { return IsWindowVisible(handle_) != 0; }
bool Window::topmost() const { return (GetWindowLongW(handle_, GWL_EXSTYLE) & WS_EX_TOPMOST) != 0; }

POINT Window::position(HWND relative_to) const {
  RECT rect{};
  GetWindowRect(handle_, &rect);
  POINT corner{rect.left, rect.top};
  // The origin becomes the top left of the other window's client area, so title bar and borders do
  // not count. Without a window the corner stays in screen coordinates.
  if (relative_to) ScreenToClient(relative_to, &corner);
  return corner;
}

SIZE Window::size() const {
  RECT rect{};
  GetWindowRect(handle_, &rect);
  return {rect.right - rect.left, rect.bottom - rect.top};
}

SIZE Window::client_size() const {
  RECT rect{};
  GetClientRect(handle_, &rect);
  // A client rectangle starts at 0,0, so its right and bottom are already the width and height.
  return {rect.right, rect.bottom};
}

std::vector<Window> Window::controls() const {
  std::vector<Window> found;
  // Goes through nested child windows as well, not just the direct children.
  EnumChildWindows(handle_, collect, reinterpret_cast<LPARAM>(&found));
  return found;
}

// A field left unset in the query matches everything. Text is compared last because reading it
// sends messages to the other process, which may take time, while class and position are known to
// the system.
std::vector<Window> Window::find_controls(const ControlQuery& query) const {
  std::vector<Window> found;
  for (const Window& control : controls()) {
    if (query.class_name && !same_class(control.class_name(), *query.class_name)) continue;
    if (query.position) {
      const POINT corner = control.position(handle_);
      if (corner.x != query.position->x || corner.y != query.position->y) continue;
    }
    if (query.text && control.text() != *query.text) continue;
    found.push_back(control);
  }
  return found;
}

// Exactly one match is required: with none or several the test stops with the count and the query,
// and does not work an arbitrary control.
Window Window::control(const ControlQuery& query) const {
  const std::vector<Window> found = find_controls(query);
  if (found.size() == 1) return found.front();
  std::string what = query.text ? "text \"" + *query.text + "\"" : std::string("no text");
  if (query.class_name) what += ", class " + *query.class_name;
  if (query.position) what += ", at " + std::to_string(query.position->x) + "," + std::to_string(query.position->y);
  throw DriverError(std::to_string(found.size()) + " controls match (" + what + ") in \"" + text() + "\"");
}

// The name crosses to the program as a global atom, which needs no memory of its own.
int Window::timer_interval(const std::string& timer_name) const {
  static const UINT query = RegisterWindowMessageW(TIMER_INTERVAL_QUERY);
  const OwnedHandle<ATOM, GlobalDeleteAtom> name(GlobalAddAtomW(to_wide(timer_name).c_str()));
  if (!query || !name) throw DriverError("cannot ask for the timer " + timer_name);
  const LRESULT interval = send(handle_, query, name.get(), 0);
  if (!exists()) throw DriverError("the window went before it told the period of " + timer_name);
  if (interval < 0) throw DriverError("the window \"" + text() + "\" has no timer " + timer_name);
  return static_cast<int>(interval);
}

// Posted, so the call returns before the click is handled, even if the handler opens a modal
// window. Callers must wait for the effect.
void Window::click() const { PostMessageW(handle_, BM_CLICK, 0, 0); }

void Window::hover() const {
  const POINT centre = centre_on_screen(handle_);
  SetCursorPos(centre.x, centre.y);
  mouse_event_at(centre, 0);
}

void mouse_click_at(POINT screen_point, int clicks) {
  SetCursorPos(screen_point.x, screen_point.y);
  mouse_event_at(screen_point, 0);
  // Two clicks follow each other without a pause, so the system can take them for a double click.
  for (int i = 0; i < clicks; ++i) {
    mouse_event_at(screen_point, MOUSEEVENTF_LEFTDOWN);
    mouse_event_at(screen_point, MOUSEEVENTF_LEFTUP);
  }
}

// This is real mouse input and goes to whatever window lies at that point, so the control's centre
// must be on screen and uncovered.
void Window::click_with_mouse() const {
  const POINT centre = centre_on_screen(handle_);
  hover();
  mouse_event_at(centre, MOUSEEVENTF_LEFTDOWN);
  mouse_event_at(centre, MOUSEEVENTF_LEFTUP);
}

// Sent one by one so that each has been handled before the next, as with a person typing;
// when a handler opens a modal window the wait ends and the character is handled later.
void Window::type(const std::string& text) const {
  for (const wchar_t c : to_wide(text)) {
    DWORD_PTR ignored = 0;
    // Unlike in send(), a timeout is not an error here. The 1 is the key's repeat count.
    SendMessageTimeoutW(handle_, WM_CHAR, c, 1, SMTO_NORMAL, 2000, &ignored);
  }
}

void Window::close() const { PostMessageW(handle_, WM_CLOSE, 0, 0); }

std::string MessageBoxWindow::message() const {
  const HWND text_control = GetDlgItem(handle_, 0xFFFF);
  if (!text_control) throw DriverError("the message box has no text control");
  return window_text(text_control);
}

std::vector<int> MessageBoxWindow::buttons() const {
  std::vector<Window> found = find_controls({.class_name = "Button"});
  std::erase_if(found, [](const Window& w) { return !w.visible(); });
  // Windows are enumerated in stacking order, which need not be the order on screen; sorting by x
  // gives the ids from left to right.
  std::sort(found.begin(), found.end(),
            [](const Window& a, const Window& b) { return a.position().x < b.position().x; });
  std::vector<int> ids;
  for (const Window& button : found) ids.push_back(GetDlgCtrlID(button.handle()));
  return ids;
}

void MessageBoxWindow::press(int button_id) const {
  const HWND button = GetDlgItem(handle_, button_id);
  // GetDlgItem finds hidden buttons too, and a person could not press those.
  if (!button || !IsWindowVisible(button))
    throw DriverError("the message box \"" + caption() + "\" has no button " + std::to_string(button_id));
  // Posted, so the caller does not wait for what the program does once the box has closed.
  PostMessageW(button, BM_CLICK, 0, 0);
}

// Another program (the one under test) may hold the clipboard open for a moment.
void put_on_clipboard(const std::string& text) {
  if (!wait_until([&] { return try_set_clipboard_text(text); }, 5s)) throw DriverError("the clipboard stays busy");
}

std::string clipboard_text() {
  std::optional<std::string> text;
  // The assignment keeps the result of the try that succeeded, so the text needs no second read.
  // An empty string counts as success too.
  if (!wait_until([&] { return (text = try_get_clipboard_text()).has_value(); }, 5s))
    throw DriverError("the clipboard stays busy");
  return *text;
}

}  // namespace program_driver
