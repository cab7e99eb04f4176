// The task buttons, the double click and the Delete key, against the engine's stand-in.
#include <gtest/gtest.h>

#include "app/globals.h"
#include "app/task_buttons.h"
#include "app/task_list_refresh.h"
#include "downloads/download_tasks.h"
#include "platform/files.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"
#include "tests/downloads/fake_engine.h"
#include "tests/downloads/task_list_fixture.h"

namespace {

using Buttons = std::vector<bool>;  // start, pause, delete, folder enabled

// Joins the real button update to the shared fixture, so the handlers act on a real window and
// task list while the engine is a fake.
class TaskButtonsTest : public TaskListFixture {
 protected:
  void SetUp() override {
    TaskListFixture::SetUp();
    // The base SetUp registers a callback that only counts. The real update has to replace it
    // afterwards, or these tests would see no button change.
    register_task_buttons_update(update_task_buttons);
  }
  // A task with its size reported, as a running download has.
  void add_sized_task(const std::string& name, int32_t size = 1000) {
    add_download_task("http://h.example/" + name, "C:\\", name);
    // Tasks count from 1, so the one at count() is the task just added. The event reaches it
    // through its engine handle.
    fake_engine::deliver(download_task_handle(task_list->at(task_list->count()).download), ENGINE_EVENT_SIZE_KNOWN,
                         size);
  }
};

// Each row starts from buttons that differ from what it expects, so a state that left
// them as they were would fail; any other state leaves start and pause either way.
TEST_F(TaskButtonsTest, TheButtonsFollowTheSelectedTasksState) {
  struct Case { int32_t state; Buttons before, expected; };
  const Case cases[] = {
      {TASK_DOWNLOADING, {true, false, false, false}, {false, true, true, true}},
      {TASK_PAUSED, {false, true, false, false}, {true, false, true, true}},
      {3, {false, true, false, false}, {true, false, true, true}},
      {TASK_FINISHED, {true, true, false, false}, {false, false, true, true}},
      {2, {true, true, false, false}, {true, true, true, true}},
      {5, {false, false, false, false}, {false, false, true, true}},
  };
  for (const Case& c : cases) {
    add_sized_task("f.mp4");
    task_list->at(task_list->count()).state = c.state;
    select_row(task_list->count() - 1);
    set_enabled_buttons(c.before);
    on_task_list_click();
    EXPECT_EQ(selected_task, task_list->count());
    EXPECT_EQ(enabled_buttons(), c.expected) << "state " << c.state;
  }
  // A click that leaves no row selected disables all four.
  select_row(-1);
  set_enabled_buttons({true, true, true, true});
  on_task_list_click();
  EXPECT_EQ(selected_task, 0);
  EXPECT_EQ(enabled_buttons(), (Buttons{false, false, false, false}));
}

// Pausing stores the engine's state of download 100 in the task. Resuming uses that state up and
// starts a new download, 101, on the same ".tmp" file. The 75 elapsed seconds show as 00:01:15,
// and one later tick with new bytes makes 00:01:16.
TEST_F(TaskButtonsTest, PauseKeepsTheStateAndShowsTheElapsedTimeAndResumeGoesOnFromIt) {
  add_sized_task("f.mp4");
  task_list->at(1).elapsed_seconds = 75;
  select_row(0);
  on_pause_button_click();
  DownloadTask& task = task_list->at(1);
  EXPECT_EQ(task.state, TASK_PAUSED);
  EXPECT_EQ(to_text(task.resume_state), "state of 100");
  EXPECT_EQ(image(0), ROW_IMAGE_PAUSED);
  EXPECT_EQ(cells(0), (Cells{"f.mp4", "1000B", "", " ", " ", "00:01:15"}));
  EXPECT_EQ(enabled_buttons(), (Buttons{true, false, true, true}));
  on_pause_button_click();  // already paused: the engine is not asked again
  EXPECT_EQ(task.state, TASK_PAUSED);

  on_start_button_click();
  EXPECT_EQ(task.state, TASK_DOWNLOADING);
  EXPECT_TRUE(task.resume_state.empty());
  EXPECT_EQ(image(0), ROW_IMAGE_ACTIVE);
  EXPECT_EQ(enabled_buttons(), (Buttons{false, true, true, true}));
  ASSERT_TRUE(fake_engine::tasks().at(101).resumed);
  EXPECT_EQ(fake_engine::tasks().at(101).params.local_file, "C:\\f.mp4.tmp");
  set_counters(1, 500, 100);
  on_refresh_timer_tick();
  EXPECT_EQ(cell(0, 5), "00:01:16");
}

// Three tasks on which the engine cannot act: one it refused at the start, so there is nothing to
// pause; one set to state 3 with nothing to resume from; and one paused whose resume state is
// gone. The handlers must leave each state as it was.
TEST_F(TaskButtonsTest, EngineRefusalsChangeNothing) {
  add_download_task(fake_engine::REFUSED_SCHEME + "h.example/f", "C:\\", "refused.mp4");
  add_sized_task("saved.mp4");
  task_list->at(2).state = 3;  // a state only a saved list gives
  add_sized_task("no_state.mp4");
  ASSERT_TRUE(download_stop_keep_state(task_list->at(3).download, task_list->at(3).resume_state, 2));
  task_list->at(3).resume_state.clear();  // paused, but its state was lost
  task_list->at(3).state = TASK_PAUSED;

  select_row(0);
  on_pause_button_click();
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  EXPECT_EQ(image(0), ROW_IMAGE_ACTIVE);
  select_row(1);
  on_start_button_click();
  on_task_list_double_click(0, 0, 0);
  EXPECT_EQ(task_list->at(2).state, 3);
  select_row(2);
  on_start_button_click();
  EXPECT_EQ(task_list->at(3).state, TASK_PAUSED);
  // The refused task got no engine entry, so the two entries are the first downloads of the two
  // sized tasks.
  EXPECT_EQ(fake_engine::tasks().size(), 2u) << "nothing was resumed";
}

TEST_F(TaskButtonsTest, DoubleClickPausesOrResumesATaskWhoseSizeIsShown) {
  add_download_task("http://h.example/new", "C:\\", "new.mp4");  // no size yet
  add_sized_task("f.mp4");
  select_row(0);
  on_task_list_double_click(5, 5, 0);
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING) << "no size shown: nothing happens";
  // Handle 100 shows that the download was not replaced by a new one.
  EXPECT_EQ(download_task_handle(task_list->at(1).download), 100);
  select_row(1);
  on_task_list_double_click(5, 5, 0);
  EXPECT_EQ(task_list->at(2).state, TASK_PAUSED);
  on_task_list_double_click(5, 5, 0);
  EXPECT_EQ(task_list->at(2).state, TASK_DOWNLOADING);
  select_row(-1);
  on_task_list_double_click(5, 5, 0);
  EXPECT_EQ(task_list->at(2).state, TASK_DOWNLOADING);
}

// Task and row move up together: c.mp4 goes from task 3 and row 2 to task 2 and row 1. The partial
// file of b.mp4 must keep its content.
TEST_F(TaskButtonsTest, DeleteRemovesTheSelectedTaskAndItsRowLeavingItsFilesAndRestartsTheRefresh) {
  const std::string folder = fresh_folder();
  write_file(folder + "b.mp4.tmp", std::string_view("part"));
  add_download_task("http://h.example/a", folder, "a.mp4");
  add_download_task("http://h.example/b", folder, "b.mp4");
  add_download_task("http://h.example/c", folder, "c.mp4");
  const UnitRef refresh_timer = unit(main_window, main_window_units::REFRESH_TIMER);
  // An interval other than the usual one makes the restart visible: the deletion must set it to
  // 1000.
  timer_interval(refresh_timer, 300);
  select_row(1);
  on_delete_button_click();
  ASSERT_EQ(task_list->count(), 2);
  ASSERT_EQ(row_count(), 2);
  EXPECT_EQ(task_list->at(2).file_name, "c.mp4");
  EXPECT_EQ(cell(1, 0), "c.mp4");
  // Handles go up from 100 in the order of adding, so 101 is b.mp4, and the other two are not
  // released.
  EXPECT_EQ(fake_engine::released(), std::vector<int>{101});
  EXPECT_EQ(to_text(read_file(folder + "b.mp4.tmp")), "part");
  EXPECT_EQ(timer_interval(refresh_timer), 1000);
  EXPECT_EQ(enabled_buttons(), (Buttons{false, false, false, false})) << "no row is selected after it";

  // The Delete key does the same; other keys and no selection delete nothing.
  select_row(0);
  // Key 45 is Insert and key 46 is Delete.
  on_task_list_key_down(45, 0);
  EXPECT_EQ(task_list->count(), 2);
  on_task_list_key_down(46, 0);
  ASSERT_EQ(task_list->count(), 1);
  EXPECT_EQ(cell(0, 0), "c.mp4");
  select_row(-1);
  on_task_list_key_down(46, 0);
  EXPECT_EQ(task_list->count(), 1);
  EXPECT_EQ(row_count(), 1);
}

}  // namespace
