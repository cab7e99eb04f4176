#pragma once
// Drives a real program under Wine the way a person would: start it in a fresh folder,
// wait for its windows, read what they show, press, click and type, and look at the files
// it leaves. Texts are GBK like the program's own; every call to the system goes through
// the wide API, so Chinese survives whatever code page the prefix runs.
//
// A step that cannot be done (a window that never appears, a control that is not there)
// throws DriverError, which GoogleTest reports as the test's failure with its message.
#include <windows.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/handle.h"

namespace program_driver {

using namespace std::chrono_literals;
using Duration = std::chrono::milliseconds;
inline constexpr Duration DEFAULT_WAIT = 15s;

struct DriverError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

// A path of the host (Linux, "/...") as Wine sees it on its Z: drive; others unchanged.
std::string from_host_path(const std::string& path);
// The value of an environment variable (a path of the host is converted); throws when unset.
std::string path_from_environment(const char* name);

// A program folder made anew for one test under the folder named by QS_PROGRAM_RUNS:
// emptied when it exists, then the executable copied in. Paths are GBK, without a
// trailing "\".
class ProgramFolder {
 public:
  // Named after the running GoogleTest test (suite.name); the executable defaults to
  // the one named by QS_PROGRAM.
  static ProgramFolder for_current_test();
  static ProgramFolder for_current_test(const std::string& executable);
  // Named `name` under QS_PROGRAM_RUNS, for callers outside a test (benchmarks).
  static ProgramFolder create(const std::string& name, const std::string& executable);

  const std::string& path() const { return path_; }
  const std::string& executable() const { return executable_; }
  std::string file_path(const std::string& relative) const;

  void put_file(const std::string& relative, const std::string& bytes) const;
  bool has_file(const std::string& relative) const;
  // The file's bytes; throws when it cannot be read.
  std::string file_bytes(const std::string& relative) const;

 private:
  ProgramFolder(std::string path, std::string executable);
  std::string path_;
  std::string executable_;
};

// Text of a window or control, read through WM_GETTEXT (works across processes for every
// kind of control, an edit's content included).
std::string window_text(HWND window);

// Which controls to find inside a window; unset fields match anything. The position is the
// control's top-left corner in the searched window's client area.
struct ControlQuery {
  std::optional<std::string> text = {};
  std::optional<std::string> class_name = {};  // case-insensitive, e.g. "Button", "SysListView32"
  std::optional<POINT> position = {};
};

class Window {
 public:
  explicit Window(HWND handle) : handle_(handle) {}
  HWND handle() const { return handle_; }
  bool exists() const;

  std::string text() const { return window_text(handle_); }
  std::string class_name() const;
  bool enabled() const;
  bool visible() const;
  bool topmost() const;
  // Top-left corner in the client area of `relative_to` (the screen when null), and size.
  POINT position(HWND relative_to = nullptr) const;
  SIZE size() const;
  SIZE client_size() const;

  // Every control inside this window (children and their children), in Z order.
  std::vector<Window> controls() const;
  std::vector<Window> find_controls(const ControlQuery& query) const;
  // The only control that matches; throws when none or several match.
  Window control(const ControlQuery& query) const;
  // The period in ms of the window's timer unit of that name (as the design spells it), 0
  // while it is stopped, asked of the program's window itself; throws when it has none.
  int timer_interval(const std::string& timer_name) const;

  // A click as the control's own keyboard-free click (BM_CLICK, posted so that a handler
  // that opens a modal window does not block the test).
  void click() const;
  // A click with the real mouse at the control's centre (moves the cursor there first).
  void click_with_mouse() const;
  // Moves the mouse over the control without pressing, as a person pointing at it.
  void hover() const;
  // Each character as its own WM_CHAR, in order, as typing does.
  void type(const std::string& text) const;
  // Asks the window to close (WM_CLOSE, posted), as its close button does.
  void close() const;

 protected:
  HWND handle_;
};

// A message box of the program (Windows' and Wine's standard box).
class MessageBoxWindow : public Window {
 public:
  using Window::Window;
  std::string caption() const { return text(); }
  // The message, read from the box's static with id 0xFFFF.
  std::string message() const;
  // IDs of the visible buttons (IDOK, IDYES, IDNO, ...), left to right.
  std::vector<int> buttons() const;
  void press(int button_id) const;
  void press_yes() const { press(IDYES); }
  void press_no() const { press(IDNO); }
  void press_ok() const { press(IDOK); }
};

// A report-view list control of the program, read across the process boundary.
class ListView : public Window {
 public:
  ListView(const Window& window, HANDLE process) : Window(window.handle()), process_(process) {}
  int row_count() const;
  int column_count() const;
  std::vector<std::string> column_headers() const;
  std::string cell(int row, int column) const;
  std::vector<std::string> row(int row) const;
  // The first selected row, or -1 when none is selected.
  int selected_row() const;
  // The row's state image index (0 based), or -1 when it shows none.
  int state_image(int row) const;
  // Presses the real mouse on the row's first cell, `clicks` times in quick succession
  // (2 for a double click), as a person picking or opening the row.
  void click_row(int row, int clicks = 1) const;

 private:
  HANDLE process_;
};

// An item of a tree view as it shows: its text, where that text lies in the tree's client
// area, and whether it is the selected one (drawn in the selection's colours).
struct TreeItemOnScreen {
  std::string text;
  RECT text_area;
  bool selected;
};

// A tree view of the program (the shell's folder dialog shows one), read and worked
// across the process boundary.
class TreeView : public Window {
 public:
  TreeView(const Window& window, HANDLE process) : Window(window.handle()), process_(process) {}
  // Expands the items from the root down, each found among its parent's children by a part
  // of its text, and selects the last one, as a person clicking through the tree does;
  // throws when one is not there.
  void select_path(const std::vector<std::string>& parts_of_texts) const;
  // The text of the selected item, "" when none is selected.
  std::string selected_text() const;
  // The items in view now, top to bottom.
  std::vector<TreeItemOnScreen> visible_items() const;
  // The colours the tree draws its unselected items in, the system's where it has none set.
  COLORREF text_colour() const;
  COLORREF background_colour() const;

 private:
  std::string item_text(struct _TREEITEM* item) const;
  HANDLE process_;
};

// The program under test, started by the driver and ended by it at the latest when this
// object goes (when it still runs then).
class ProgramUnderTest {
 public:
  static ProgramUnderTest start(const ProgramFolder& folder);
  ProgramUnderTest(ProgramUnderTest&&) = default;
  ProgramUnderTest& operator=(ProgramUnderTest&&) = default;
  ~ProgramUnderTest();

  DWORD process_id() const { return process_id_; }
  HANDLE process() const { return process_.get(); }
  bool running() const;

  // A visible top-level window of the program whose caption is exactly `caption`.
  Window wait_for_window(const std::string& caption, Duration timeout = DEFAULT_WAIT) const;
  MessageBoxWindow wait_for_message_box(const std::string& caption, Duration timeout = DEFAULT_WAIT) const;
  // A visible top-level window with this caption now, if any.
  std::optional<Window> find_window(const std::string& caption) const;
  // Every visible top-level window of the program now.
  std::vector<Window> windows() const;
  ListView list_view(const Window& control) const { return ListView(control, process_.get()); }
  TreeView tree_view(const Window& control) const { return TreeView(control, process_.get()); }

  // Waits for the process to end; its exit code, or nothing when it still runs after timeout.
  std::optional<DWORD> wait_for_exit(Duration timeout = DEFAULT_WAIT) const;

 private:
  ProgramUnderTest(ScopedHandle process, DWORD process_id);
  ScopedHandle process_;
  DWORD process_id_ = 0;
};

// Presses the left mouse button `clicks` times in quick succession at a point of the
// screen, moving the cursor there first.
void mouse_click_at(POINT screen_point, int clicks = 1);

// Places the text on the clipboard as Unicode text, as copying it in any program does.
void put_on_clipboard(const std::string& text);
// What the clipboard holds as Unicode text, GBK ("" when it holds none).
std::string clipboard_text();

// Saves the whole (virtual) desktop as a PNG file at `path` (GBK). The screenshots of the
// program tests go under QS_SCREENSHOTS by the running test's name: screenshot_path().
void save_screenshot(const std::string& path);
// The colours of the screen in `area` (screen coordinates), row by row, top row first.
std::vector<COLORREF> screen_colours(const RECT& area);
std::string screenshot_path(const std::string& suffix = "");

// Polls `condition` until it holds or the time is up; true when it held.
template <class Condition>
bool wait_until(Condition condition, Duration timeout = DEFAULT_WAIT) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (condition()) return true;
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(10);
  }
}

}  // namespace program_driver
