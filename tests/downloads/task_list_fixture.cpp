#include "tests/downloads/task_list_fixture.h"

#include <windows.h>
#include <commctrl.h>

#include <atomic>

#include "downloads/task_rows.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"
#include "tests/downloads/fake_engine.h"

// Nothing is bound: the tests call the handlers themselves.
std::span<const Binding> main_window_bindings() { return {}; }

namespace {
UnitRef list() { return unit(main_window, main_window_units::TASK_LIST); }

void count_button_update() {
  ++TaskListFixture::button_updates;
  TaskListFixture::button_update_thread = GetCurrentThreadId();
}
}  // namespace

void TaskListFixture::SetUpTestSuite() {
  // Another suite in the same process may have loaded the window already; it is then used as it
  // is.
  if (!is_window_loaded(main_window)) {
    ASSERT_TRUE(load_window(main_window, false));
  }
}

void TaskListFixture::SetUp() {
  fake_engine::reset();
  task_list = new TaskList();
  button_updates = 0;
  button_update_thread = 0;
  register_task_buttons_update(count_button_update);
}

void TaskListFixture::TearDown() {
  // The rows live in the shared window and outlast the list, so they are removed too, always the
  // top one until none is left. Otherwise the next test would start with them.
  delete task_list;
  task_list = nullptr;
  while (row_count() > 0) delete_task_row(0);
}

int TaskListFixture::row_count() { return list_item_count(list()); }
std::string TaskListFixture::cell(int row, int column) { return list_get_cell_text(list(), row, column); }
int TaskListFixture::image(int row) { return list_get_state_image(list(), row); }

Cells TaskListFixture::cells(int row) {
  Cells all;
  for (int column = 0; column < 6; ++column) all.push_back(cell(row, column));
  return all;
}

std::string TaskListFixture::fresh_folder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  LARGE_INTEGER now;  // process ids come again from run to run; the clock does not
  QueryPerformanceCounter(&now);
  const std::string folder = to_gbk(temp) + "qs-tasks-" + std::to_string(now.QuadPart) + "-" +
                             std::to_string(++counter) + "-下载";
  create_directory(folder);
  return folder + "\\";
}

// Copies a started task under another handle and sends the event from there, so a test can choose
// the handle that the engine reports. An entry already under that handle is overwritten.
int TaskListFixture::deliver_as(int via, int reported_handle, int event, int value) {
  fake_engine::StartedTask stand_in = fake_engine::tasks().at(via);
  stand_in.live = false;  // no Download holds it
  fake_engine::tasks()[reported_handle] = stand_in;
  return fake_engine::deliver(reported_handle, event, value);
}

void TaskListFixture::serve_messages_until(const std::function<bool()>& condition) {
  // Gives up after 1000 rounds of at most about 5 ms each. An arriving message ends a wait early,
  // so the real limit can be shorter than 5 seconds.
  for (int waited = 0; waited < 5000 && !condition(); waited += 5) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_TRUE(condition());
}

void TaskListFixture::select_row(int row) {
  HWND window = reinterpret_cast<HWND>(window_handle_of(main_window));
  HWND list_view = FindWindowExW(window, nullptr, WC_LISTVIEWW, nullptr);
  LVITEMW item{};
  item.stateMask = LVIS_SELECTED | LVIS_FOCUSED;
  item.state = 0;
  // Index -1 addresses every row, so the old selection and focus go first; a negative row then
  // leaves nothing selected.
  SendMessageW(list_view, LVM_SETITEMSTATE, static_cast<WPARAM>(-1), reinterpret_cast<LPARAM>(&item));
  if (row < 0) return;
  item.state = LVIS_SELECTED | LVIS_FOCUSED;
  SendMessageW(list_view, LVM_SETITEMSTATE, static_cast<WPARAM>(row), reinterpret_cast<LPARAM>(&item));
}

namespace {
constexpr const char* TASK_BUTTONS[] = {main_window_units::START_BUTTON, main_window_units::PAUSE_BUTTON,
                                        main_window_units::DELETE_BUTTON, main_window_units::FOLDER_BUTTON};
}  // namespace

std::vector<bool> TaskListFixture::enabled_buttons() {
  std::vector<bool> enabled;
  for (const char* name : TASK_BUTTONS) enabled.push_back(!unit_disabled(unit(main_window, name)));
  return enabled;
}

void TaskListFixture::set_enabled_buttons(const std::vector<bool>& enabled) {
  for (std::size_t i = 0; i < enabled.size(); ++i) unit_disabled(unit(main_window, TASK_BUTTONS[i]), !enabled[i]);
}

void TaskListFixture::set_counters(int task_index, int32_t bytes_present, int32_t bytes_since_last) {
  fake_engine::StartedTask& task = fake_engine::tasks().at(download_task_handle(task_list->at(task_index).download));
  task.bytes_present = bytes_present;
  task.bytes_since_last = bytes_since_last;
}
