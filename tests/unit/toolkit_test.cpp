// The toolkit's event rules on real windows: program writes and user edits, timers, and
// timers that keep firing while a message box is open.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "platform/message_box.h"
#include "platform/text.h"
#include "platform/window_toolkit.h"

namespace {

// Drives real windows through the toolkit and counts the events that come back. The designs below
// name their units, the binding tables connect those names to small handlers, and the handlers
// change the counters here. The fixture resets the counters, loads the main test window and
// destroys it again, while the list and modal windows are loaded by the tests that use them.
// Events that arrive through the message queue, such as timer ticks, need pump_for or another
// message loop running before a count is checked.
int edit_changes = 0;
int combo_changes = 0;
int check_clicks = 0;
int ticks = 0;
int ticks_during_box = 0;
bool box_open = false;

void on_edit_changed() { ++edit_changes; }
void on_combo_changed() { ++combo_changes; }
void on_check_clicked() { ++check_clicks; }
void on_tick() {
  // Ticks are counted twice over while the box is open, so that a test can tell those from ticks
  // before or after it.
  ++ticks;
  if (box_open) ++ticks_during_box;
}
// Closes the test's message box once the other timer has ticked inside it three times.
void on_closer_tick() {
  if (ticks_during_box < 3) return;
  // "#32770" is the window class of standard dialogs, message boxes included. The command is
  // posted, so the box handles it in its own loop, after this handler has returned.
  if (HWND box = FindWindowW(L"#32770", L"toolkit test box")) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

// The order matters: one test expects the child windows in this order. The two timers have no
// child window, and their interval of 0 means that they stand still until a test sets one.
constexpr UnitDesign UNITS[] = {
    {.kind = UnitKind::EditBox, .name = "edit", .left = 10, .top = 10, .width = 120, .height = 22, .text = "first",
     .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_BORDER},
    {.kind = UnitKind::ComboBox, .name = "combo", .left = 10, .top = 40, .width = 120, .height = 20, .text = "C:\\",
     .flags = UNIT_VISIBLE | UNIT_TAB_STOP},
    {.kind = UnitKind::Timer, .name = "timer", .flags = 0, .interval_ms = 0},
    {.kind = UnitKind::Timer, .name = "closer", .flags = 0, .interval_ms = 0},
    {.kind = UnitKind::CheckBox, .name = "check", .left = 10, .top = 70, .width = 120, .height = 20, .text = "勾选",
     .flags = UNIT_VISIBLE},
};

constexpr ListColumn COLUMNS[] = {{"文件名", 120}, {"大小", 50}};
constexpr UnitDesign LIST_UNITS[] = {
    {.kind = UnitKind::ListView, .name = "list", .left = 0, .top = 0, .width = 200, .height = 100,
     .flags = UNIT_VISIBLE | UNIT_SINGLE_SELECT | UNIT_FULL_ROW_SELECT, .columns = COLUMNS},
};
const WindowDesign LIST_WINDOW = {.name = "list_window", .caption = "列表", .left = 40, .top = 40, .width = 220,
                                  .height = 140, .flags = WINDOW_SYSTEM_MENU, .units = LIST_UNITS};

// Starts as true so that the modal test fails if the created handler never runs.
bool test_window_enabled_in_modal = true;
// The handler needs the modal design, but that design is defined further down and refers to the
// handler through its bindings. The test fills this pointer before loading the window.
const WindowDesign* modal_design = nullptr;
// Runs inside the modal load: notes whether the other window is disabled, then presses
// Esc in the modal window, which must close it.
void on_modal_created() {
  test_window_enabled_in_modal = IsWindowEnabled(FindWindowW(nullptr, to_wide("测试窗口").c_str())) != 0;
  // Posted rather than sent, so that the key is handled by the modal window's message loop, after
  // this handler has returned.
  PostMessageW(reinterpret_cast<HWND>(window_handle_of(*modal_design)), WM_KEYDOWN, VK_ESCAPE, 0);
}
// The empty unit name binds the event to the window itself.
const Binding MODAL_BINDINGS[] = {{"", UnitEvent::window_created, on_modal_created}};
std::span<const Binding> modal_bindings() { return MODAL_BINDINGS; }
const WindowDesign MODAL_WINDOW = {.name = "modal_window", .caption = "模态", .left = 60, .top = 60, .width = 200,
                                   .height = 100, .flags = WINDOW_SYSTEM_MENU | WINDOW_ESC_CLOSES | WINDOW_CENTRED,
                                   .bindings = modal_bindings};

// Boxes within boxes, driven by a thread timer from inside their loops: the outer box
// opens the inner one, a window is loaded inside the inner one (as the hand-off loads the
// new-download window from a timer), then the inner and the outer box are closed in turn.
struct NestedBoxes {
  int step = 0;
  bool enabled_inside_inner = true;
  bool enabled_after_inner = true;
};
NestedBoxes nested;

bool is_enabled(const WindowDesign& design) {
  return IsWindowEnabled(reinterpret_cast<HWND>(window_handle_of(design))) != 0;
}
void press_ok(const char* caption) {
  if (HWND box = FindWindowW(L"#32770", to_wide(caption).c_str())) PostMessageW(box, WM_COMMAND, IDOK, 0);
}

void CALLBACK step_nested_boxes(HWND, UINT, UINT_PTR, DWORD) {
  switch (nested.step) {
    case 0:  // inside the outer box
      nested.step = 1;
      message_box("内层", MESSAGE_BOX_OK, "toolkit inner box");
      nested.enabled_after_inner = is_enabled(LIST_WINDOW);
      nested.step = 3;
      break;
    case 1:  // inside the inner box
      load_window(LIST_WINDOW, false);
      nested.enabled_inside_inner = is_enabled(LIST_WINDOW);
      nested.step = 2;
      [[fallthrough]];
    case 2:  // until the inner box has gone
      press_ok("toolkit inner box");
      break;
    default:  // until the outer box has gone
      press_ok("toolkit outer box");
      break;
  }
}

// Units are matched by name, so a name here must be spelled as in UNITS.
const Binding BINDINGS[] = {
    {"edit", UnitEvent::content_changed, on_edit_changed},
    {"combo", UnitEvent::edit_text_changed, on_combo_changed},
    {"timer", UnitEvent::timer_tick, on_tick},
    {"closer", UnitEvent::timer_tick, on_closer_tick},
    {"check", UnitEvent::clicked, on_check_clicked},
};
std::span<const Binding> test_bindings() { return BINDINGS; }

const WindowDesign TEST_WINDOW = {.name = "test_window", .caption = "测试窗口", .left = 20, .top = 20, .width = 300,
                                  .height = 160, .flags = WINDOW_SYSTEM_MENU | WINDOW_FIXED_FRAME,
                                  .units = UNITS, .bindings = test_bindings};

HWND child_of_class(const wchar_t* class_name) {
  HWND window = reinterpret_cast<HWND>(window_handle_of(TEST_WINDOW));
  // Finds the first direct child of the class. The edit inside the combo box is a child of the
  // combo, so a search for "Edit" gives the edit unit.
  return FindWindowExW(window, nullptr, class_name, nullptr);
}

// Lets the window process what is queued for about the given time.
void pump_for(DWORD milliseconds) {
  const DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps: from 4294967290 to 10 it gives
  // 16.
  while (GetTickCount() - start < milliseconds) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    // Gives up the processor between rounds; without it the loop would spin for the whole time.
    Sleep(5);
  }
}

class ToolkitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Reset before the load, so an event raised by loading the window would show up in the counts
    // the tests check.
    edit_changes = combo_changes = check_clicks = ticks = ticks_during_box = 0;
    ASSERT_TRUE(load_window(TEST_WINDOW, false));
  }
  void TearDown() override {
    DestroyWindow(reinterpret_cast<HWND>(window_handle_of(TEST_WINDOW)));
    pump_for(20);
    MSG quit;  // the last window's end posts a quit message that belongs to no test
    // A quit message left in the queue would end the next message loop on this thread, such as
    // that of a modal window or a message box in a later test.
    PeekMessageW(&quit, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE);
  }
};

// Earlier units of a design lie above later ones (the Tab order follows them too).
TEST_F(ToolkitTest, UnitsLieInDesignOrderTheFirstOnTop) {
  std::vector<std::wstring> classes;
  for (HWND child = GetWindow(reinterpret_cast<HWND>(window_handle_of(TEST_WINDOW)), GW_CHILD); child;
       child = GetWindow(child, GW_HWNDNEXT)) {
    wchar_t name[32] = L"";
    GetClassNameW(child, name, 32);
    classes.emplace_back(name);
  }
  // "Button" is the check box, which Windows builds from the button class. The timers between the
  // combo and the check box add no entry.
  EXPECT_EQ(classes, (std::vector<std::wstring>{L"Edit", L"ComboBox", L"Button"}));
}

TEST_F(ToolkitTest, ProgramWriteToAnEditRaisesItsChangedEventOnceAndToAComboNone) {
  set_unit_text(unit(TEST_WINDOW, "edit"), "第二");
  // Checked without pumping: the event has to be raised before set_unit_text returns.
  EXPECT_EQ(edit_changes, 1);
  EXPECT_EQ(unit_text(unit(TEST_WINDOW, "edit")), "第二");
  set_unit_text(unit(TEST_WINDOW, "edit"), "第二");  // the same text again is still a write
  EXPECT_EQ(edit_changes, 2);
  set_unit_text(unit(TEST_WINDOW, "combo"), "D:\\下载");
  // Gives a notification that was posted instead of sent the time to arrive, so that the zero
  // below means something.
  pump_for(50);
  EXPECT_EQ(combo_changes, 0);
  EXPECT_EQ(edit_changes, 2);
  EXPECT_EQ(unit_text(unit(TEST_WINDOW, "combo")), "D:\\下载");
}

TEST_F(ToolkitTest, UserTypingRaisesTheChangedEventsOfEditAndCombo) {
  // SendMessageW returns after the character is processed, so the count can be checked at once.
  SendMessageW(child_of_class(L"Edit"), WM_CHAR, L'x', 0);
  EXPECT_EQ(edit_changes, 1);
  HWND combo_edit = FindWindowExW(child_of_class(L"ComboBox"), nullptr, L"Edit", nullptr);
  ASSERT_NE(combo_edit, nullptr);
  // The combo starts with "C:\", three characters, so position 3 is its end and the typed letter
  // gives "C:\y".
  SendMessageW(combo_edit, EM_SETSEL, 3, 3);  // the caret after the text, as a click there would put it
  SendMessageW(combo_edit, WM_CHAR, L'y', 0);
  EXPECT_EQ(combo_changes, 1);
  EXPECT_EQ(unit_text(unit(TEST_WINDOW, "combo")), "C:\\y");
}

// An edit box has no length limit of its own: a paste past Windows' default of 32,767
// characters arrives whole, and typing goes on after it.
TEST_F(ToolkitTest, EditTakesAPasteBeyondTheDefaultLimitAndTypingAfterIt) {
  std::string pasted;
  // Each round adds 3 characters in 5 bytes, because the two Chinese characters take 2 bytes each
  // in GBK.
  for (int i = 0; i < 12000; ++i) pasted += "晴声a";  // 36,000 characters, 60,000 GBK bytes
  HWND edit = child_of_class(L"Edit");
  // Selects everything, so the paste replaces the design's text "first" instead of joining it.
  SendMessageW(edit, EM_SETSEL, 0, -1);
  SendMessageW(edit, EM_REPLACESEL, TRUE, reinterpret_cast<LPARAM>(to_wide(pasted).c_str()));
  SendMessageW(edit, WM_CHAR, L'z', 0);
  const std::string text = unit_text(unit(TEST_WINDOW, "edit"));
  EXPECT_EQ(text.size(), pasted.size() + 1);
  // Compared inside EXPECT_TRUE so that a failure prints the last 20 bytes and not two texts of
  // 60,000.
  EXPECT_TRUE(text == pasted + "z") << "the text ends with \"" << text.substr(text.size() > 20 ? text.size() - 20 : 0)
                                    << "\"";
  // One change comes from the paste and one from the typed z.
  EXPECT_EQ(edit_changes, 2) << "both are the user's edits";
}

TEST_F(ToolkitTest, WritingTheCheckedStateRaisesNothingWhileAClickRaisesTheClickedEvent) {
  unit_checked(unit(TEST_WINDOW, "check"), true);
  EXPECT_TRUE(unit_checked(unit(TEST_WINDOW, "check")));
  unit_checked(unit(TEST_WINDOW, "check"), false);
  EXPECT_FALSE(unit_checked(unit(TEST_WINDOW, "check")));
  // Lets late events arrive before the counters are checked for zero.
  pump_for(50);
  EXPECT_EQ(check_clicks, 0);
  EXPECT_EQ(edit_changes + combo_changes + ticks, 0);
  // The count can move: a click by the user raises the event once.
  SendMessageW(child_of_class(L"Button"), BM_CLICK, 0, 0);
  pump_for(50);
  EXPECT_EQ(check_clicks, 1);
  EXPECT_TRUE(unit_checked(unit(TEST_WINDOW, "check")));
}

TEST_F(ToolkitTest, TimerIntervalStartsStopsAndKeepsItsCountForTheSameValue) {
  const UnitRef timer = unit(TEST_WINDOW, "timer");
  EXPECT_EQ(timer_interval(timer), 0);
  // Long enough for a running timer to show itself before the count is expected to be 0.
  pump_for(150);
  EXPECT_EQ(ticks, 0) << "a timer with interval 0 in the design is stopped";

  timer_interval(timer, 100);
  EXPECT_EQ(timer_interval(timer), 100);
  pump_for(700);
  // At 100 ms about seven ticks fit into 700 ms; asking for two leaves room for a slow machine.
  EXPECT_GE(ticks, 2);

  // Setting the same interval over and over must not restart the count: it still ticks.
  ticks = 0;
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 700) {
    timer_interval(timer, 100);
    // 40 ms is shorter than the interval of 100 ms, so if each write restarted the count, the
    // timer would never reach its end and ticks would stay 0.
    pump_for(40);
  }
  EXPECT_GE(ticks, 2);

  timer_interval(timer, 0);
  // Clears out ticks that were already under way when the timer was stopped, so that the count
  // from here on shows new ones alone.
  pump_for(50);
  ticks = 0;
  pump_for(300);
  EXPECT_EQ(ticks, 0);
}

TEST_F(ToolkitTest, TimersKeepFiringWhileAMessageBoxIsOpen) {
  timer_interval(unit(TEST_WINDOW, "timer"), 50);
  timer_interval(unit(TEST_WINDOW, "closer"), 50);
  // Only the timers close the box; should they stop, this closes it after a few seconds
  // so that the test fails saying so instead of hanging until CTest gives up.
  std::atomic<bool> box_closed{false}, watchdog_closed_it{false};
  // Needs a thread of its own because the test's thread is held inside message_box. It captures
  // locals by reference, so it must be joined before the test leaves this scope.
  std::thread watchdog([&] {
    for (int waited = 0; waited < 5000 && !box_closed; waited += 50) Sleep(50);
    if (box_closed) return;
    watchdog_closed_it = true;
    // Repeats the command until the test's thread reports the box closed, since one attempt may
    // come when no box can be found.
    while (!box_closed) {
      if (HWND box = FindWindowW(L"#32770", L"toolkit test box")) PostMessageW(box, WM_COMMAND, IDOK, 0);
      Sleep(100);
    }
  });
  // A plain bool is enough here: the timer handlers run on this same thread, inside the box's
  // message loop. The flags shared with the watchdog are atomic.
  box_open = true;
  const int answer = message_box("定时器仍在运行", MESSAGE_BOX_OK, "toolkit test box");
  box_open = false;
  // Must be set before the join, because the watchdog waits for it and, once its 5 s are over,
  // would loop without end.
  box_closed = true;
  watchdog.join();
  EXPECT_FALSE(watchdog_closed_it) << "the timers did not close the box within 5 s: "
                                   << ticks_during_box << " ticks while it was open";
  EXPECT_EQ(answer, MESSAGE_ANSWER_OK);
  EXPECT_GE(ticks_during_box, 3);
  EXPECT_TRUE(IsWindowEnabled(reinterpret_cast<HWND>(window_handle_of(TEST_WINDOW))))
      << "the window is enabled again after the box";
}

TEST_F(ToolkitTest, ModalLoadDisablesTheOtherWindowsAndReturnsWhenEscClosesIt) {
  modal_design = &MODAL_WINDOW;
  // A modal load comes back after the window has closed, so the lines below see the state after
  // Esc, while the flag was taken during the load.
  ASSERT_TRUE(load_window(MODAL_WINDOW, true));
  EXPECT_FALSE(test_window_enabled_in_modal);
  EXPECT_FALSE(is_window_loaded(MODAL_WINDOW));
  EXPECT_TRUE(IsWindowEnabled(reinterpret_cast<HWND>(window_handle_of(TEST_WINDOW))));
}

// A window loaded while a box is open is disabled with the program's other windows, and
// stays so until the last box around it has closed, whichever box it opened in.
TEST_F(ToolkitTest, AWindowLoadedWhileBoxesAreOpenIsDisabledUntilTheOutermostCloses) {
  nested = {};
  const UINT_PTR timer = SetTimer(nullptr, 0, 30, step_nested_boxes);
  message_box("外层", MESSAGE_BOX_OK, "toolkit outer box");
  KillTimer(nullptr, timer);
  ASSERT_EQ(nested.step, 3);
  ASSERT_TRUE(is_window_loaded(LIST_WINDOW));
  EXPECT_FALSE(nested.enabled_inside_inner) << "usable behind the box";
  EXPECT_FALSE(nested.enabled_after_inner) << "enabled while the outer box was still open";
  EXPECT_TRUE(is_enabled(LIST_WINDOW)) << "left disabled once the boxes were gone";
  EXPECT_TRUE(is_enabled(TEST_WINDOW));
  DestroyWindow(reinterpret_cast<HWND>(window_handle_of(LIST_WINDOW)));
}

TEST_F(ToolkitTest, ListRowsCellsStateImagesAndSelection) {
  ASSERT_TRUE(load_window(LIST_WINDOW, false));
  const UnitRef list = unit(LIST_WINDOW, "list");
  for (int i = 0; i < 3; ++i) {
    const int row = list_insert_item(list);
    EXPECT_EQ(row, i) << "rows are appended";
    list_set_cell_text(list, row, 0, "任务" + std::to_string(i));
    // The rows get the state images 0, 1 and 4, so an index differs from its row number in at
    // least one place.
    list_set_state_image(list, row, i == 2 ? 4 : i);
  }
  list_set_cell_text(list, 1, 1, "1.5MB");
  EXPECT_EQ(list_item_count(list), 3);
  EXPECT_EQ(list_get_cell_text(list, 1, 1), "1.5MB");
  EXPECT_EQ(list_get_cell_text(list, 2, 1), "");
  EXPECT_EQ(list_get_cell_text(list, 3, 0), "") << "past the last row";
  EXPECT_EQ(list_get_state_image(list, 2), 4);
  EXPECT_EQ(list_current_item(list), -1) << "no row is selected at first";

  ASSERT_TRUE(list_delete_item(list, 0));
  EXPECT_EQ(list_get_cell_text(list, 0, 0), "任务1") << "later rows move up";
  // The state image moves up with its row: row 1 had image 1 and is now row 0.
  EXPECT_EQ(list_get_state_image(list, 0), 1);
  EXPECT_FALSE(list_delete_item(list, 5));

  LVITEMW select{};
  // The mask limits the change to the selected bit and leaves the row's other states, such as its
  // state image, as they are.
  select.stateMask = select.state = LVIS_SELECTED;
  // Selects row 1 by a message straight to the control, which leaves the toolkit to find the
  // selection by itself.
  SendMessageW(FindWindowExW(reinterpret_cast<HWND>(window_handle_of(LIST_WINDOW)), nullptr, WC_LISTVIEWW, nullptr),
               LVM_SETITEMSTATE, 1, reinterpret_cast<LPARAM>(&select));
  EXPECT_EQ(list_current_item(list), 1);
  // TearDown destroys the main test window alone, so this one has to be closed here.
  DestroyWindow(reinterpret_cast<HWND>(window_handle_of(LIST_WINDOW)));
}

TEST_F(ToolkitTest, OperationsOnAWindowThatIsNotLoadedDoNothing) {
  // This design is never loaded and has no units, so the lookups below must cope with a missing
  // window as well as a missing unit.
  const WindowDesign other = {.name = "other", .caption = "x", .left = 0, .top = 0, .width = 10, .height = 10,
                              .flags = 0};
  EXPECT_FALSE(is_window_loaded(other));
  EXPECT_EQ(unit_text(unit(other, "edit")), "");
  EXPECT_EQ(window_handle_of(other), 0);
  EXPECT_EQ(list_current_item(unit(other, "list")), -1);
  // Here the window is loaded and just the name is unknown; the result is the same empty text.
  EXPECT_EQ(unit_text(unit(TEST_WINDOW, "no such unit")), "");
}

}  // namespace
