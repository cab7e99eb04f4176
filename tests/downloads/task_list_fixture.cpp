#include "tests/downloads/task_list_fixture.h"

#include <windows.h>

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
  const std::string folder = to_gbk(temp) + "qs-tasks-" + std::to_string(GetCurrentProcessId()) + "-" +
                             std::to_string(++counter) + "-下载";
  create_directory(folder);
  return folder + "\\";
}

int TaskListFixture::deliver_as(int via, int reported_handle, int event, int value) {
  fake_engine::StartedTask stand_in = fake_engine::tasks().at(via);
  stand_in.live = false;  // no Download holds it
  fake_engine::tasks()[reported_handle] = stand_in;
  return fake_engine::deliver(reported_handle, event, value);
}

void TaskListFixture::serve_messages_until(const std::function<bool()>& condition) {
  for (int waited = 0; waited < 5000 && !condition(); waited += 5) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 5, QS_ALLINPUT);
  }
  EXPECT_TRUE(condition());
}
