// The once-a-second refresh of the task list, against the engine's stand-in.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include "app/task_list_refresh.h"
#include "downloads/download_tasks.h"
#include "downloads/task_rows.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"
#include "tests/downloads/fake_engine.h"
#include "tests/downloads/task_list_fixture.h"

namespace {

// One task per case; one tick writes every row.
TEST_F(TaskListFixture, OneTickWritesProgressSpeedAndRemainingTimeOfEveryRow) {
  struct Case { int32_t total, present, received; const char *progress, *speed, *remaining; };
  // Speed rounds to the nearest KB with halves going up: 511 bytes give 0 KB, 512 give 1, 1535
  // give 1 and 1536 give 2. Remaining time is missing bytes over bytes of the last second, cut to
  // whole seconds: 999999 / 1536 is 651, so 00:10:51. A quotient of zero, as in 7 / 511, shows
  // dashes, and so does a second without bytes. The INT32_MAX row fails if the percentage is
  // multiplied out in 32 bits.
  const Case cases[] = {
      {3, 1, 1, "33.33%", "0 KB", "00:00:02"},
      {3, 2, 0, "66.67%", "0 KB", "--:--:--"},
      {8, 1, 511, "12.50%", "0 KB", "--:--:--"},
      {3, 3, 512, "100.00%", "1 KB", "--:--:--"},
      {1000000, 999999, 1535, "100.00%", "1 KB", "--:--:--"},
      {1000000, 1, 1536, "0.00%", "2 KB", "00:10:51"},
      {100000, 5, 153600, "0.01%", "150 KB", "--:--:--"},
      {10000000, 1000000, 100000, "10.00%", "98 KB", "00:01:30"},
      {10000000, 9999999, 100000, "100.00%", "98 KB", "--:--:--"},
      {INT32_MAX, INT32_MAX, 1048576, "100.00%", "1024 KB", "--:--:--"},
  };
  for (const Case& c : cases) {
    add_download_task("http://h.example/f", "C:\\", "f.mp4");
    // The list counts from 1, so at(count()) is the task just added.
    fake_engine::deliver(download_task_handle(task_list->at(task_list->count()).download), ENGINE_EVENT_SIZE_KNOWN,
                         c.total);
    set_counters(task_list->count(), c.present, c.received);
  }
  on_refresh_timer_tick();
  for (int i = 0; i < static_cast<int>(std::size(cases)); ++i) {
    const Case& c = cases[i];
    // The size cell is compared with itself, which leaves its text out of this test.
    EXPECT_EQ(cells(i), (Cells{"f.mp4", cell(i, 1), c.progress, c.speed, c.remaining, "00:00:01"}))
        << c.present << " of " << c.total << ", " << c.received << " in the last second";
    EXPECT_EQ(task_list->at(i + 1).bytes_done, c.present);
    EXPECT_EQ(task_list->at(i + 1).progress_text, c.progress);
  }
}

TEST_F(TaskListFixture, ElapsedTimeCountsOnlyTicksWithBytesPresentAndNoKeptState) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");
  add_download_task("http://h.example/b", "C:\\", "b.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 1000);
  fake_engine::deliver(101, ENGINE_EVENT_SIZE_KNOWN, 1000);
  on_refresh_timer_tick();  // nothing received yet
  EXPECT_EQ(cells(0), (Cells{"a.mp4", "1000B", "", " ", "", "00:00:00"}));
  for (int tick = 1; tick <= 3; ++tick) {
    set_counters(1, 100 * tick, 100);
    set_counters(2, 100 * tick, 100);
    on_refresh_timer_tick();
  }
  EXPECT_EQ(cell(0, 5), "00:00:03");
  EXPECT_EQ(task_list->at(1).elapsed_seconds, 3);
  // A stall still counts, at 0 KB with no remaining time.
  set_counters(1, 300, 0);
  // The counters of task 2 still report 300 bytes present, so only the kept state can hold its
  // time at 00:00:03.
  task_list->at(2).resume_state = {1, 2, 3};  // a kept state stops the count
  on_refresh_timer_tick();
  EXPECT_EQ(cells(0), (Cells{"a.mp4", "1000B", "30.00%", "0 KB", "--:--:--", "00:00:04"}));
  EXPECT_EQ(cell(1, 5), "00:00:03");
  // No bytes present (the engine task is gone): only the speed cell changes.
  ASSERT_TRUE(download_stop_keep_state(task_list->at(1).download, task_list->at(1).resume_state, 2));
  on_refresh_timer_tick();
  EXPECT_EQ(cells(0), (Cells{"a.mp4", "1000B", "30.00%", " ", "--:--:--", "00:00:04"}));
  EXPECT_EQ(task_list->at(1).bytes_done, 0);
  EXPECT_EQ(task_list->at(1).elapsed_seconds, 4);
}

// A saved elapsed time at the largest count is held there: counting on would overflow.
TEST_F(TaskListFixture, ElapsedTimeAtTheLargestCountStaysThere) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");
  fake_engine::deliver(100, ENGINE_EVENT_SIZE_KNOWN, 1000);
  task_list->at(1).elapsed_seconds = INT32_MAX - 1;
  set_counters(1, 100, 100);
  for (int tick = 0; tick < 2; ++tick) on_refresh_timer_tick();
  EXPECT_EQ(task_list->at(1).elapsed_seconds, INT32_MAX);
  EXPECT_EQ(cell(0, 5), "03:14:07");
}

// A row shows the state image with its state's number; a state the list holds no image
// for shows none, also a number past those the list view can hold at all, which must not
// wrap round onto an image (a saved list's 20 showed the check mark).
TEST_F(TaskListFixture, ARowShowsItsStatesImageAndNoneForAStateWithoutOne) {
  HWND list_view =
      FindWindowExW(reinterpret_cast<HWND>(window_handle_of(main_window)), nullptr, WC_LISTVIEWW, nullptr);
  const int images = ImageList_GetImageCount(
      reinterpret_cast<HIMAGELIST>(SendMessageW(list_view, LVM_GETIMAGELIST, LVSIL_STATE, 0)));
  ASSERT_EQ(images, 5);
  for (int32_t state : {0, 1, 2, 3, 4, 5, 14, 15, 16, 17, 20, 31, 32, -1, -2, INT32_MAX, INT32_MIN}) {
    const int row = append_task_row();
    set_task_row_image(row, state);
    const int shown = image(row);
    if (state >= 0 && state < images) {
      EXPECT_EQ(shown, state);
    } else {
      EXPECT_TRUE(shown < 0 || shown >= images) << "state " << state << " shows image " << shown;
    }
  }
}

TEST_F(TaskListFixture, WithoutAUsableSizeProgressAndRemainingKeepTheirTextAndNothingIsDividedByIt) {
  add_download_task("http://h.example/a", "C:\\", "a.mp4");  // no size reported
  add_download_task("http://h.example/b", "C:\\", "b.mp4");  // bytes beyond the size
  add_download_task("http://h.example/c", "C:\\", "c.mp4");  // a size beyond 32 bits
  fake_engine::deliver(101, ENGINE_EVENT_SIZE_KNOWN, 100);
  // A size beyond 32 bits reaches the callback as a negative value; it is stored as 0, the same as
  // no size.
  fake_engine::deliver(102, ENGINE_EVENT_SIZE_KNOWN, -5);
  // 50 of 100 bytes at 10 a second leaves 5 seconds, the text row 1 must still show after the next
  // tick.
  set_counters(2, 50, 10);
  on_refresh_timer_tick();
  EXPECT_EQ(cell(1, 2), "50.00%");
  set_counters(1, 4096, 2048);
  // 200 bytes of 100 would give 200% and a negative remaining time, so both cells keep their old
  // text while speed and elapsed time go on.
  set_counters(2, 200, 2048);
  set_counters(3, 4096, 2048);
  on_refresh_timer_tick();
  // Elapsed time is 1 after two ticks because the first one found no bytes present for this task.
  EXPECT_EQ(cells(0), (Cells{"a.mp4", "", "", "2 KB", "", "00:00:01"}));
  EXPECT_EQ(cells(1), (Cells{"b.mp4", "100B", "50.00%", "2 KB", "00:00:05", "00:00:02"}));
  EXPECT_EQ(cells(2), (Cells{"c.mp4", "", "", "2 KB", "", "00:00:01"}));
  EXPECT_EQ(task_list->at(3).total_size, 0);
}

// Enough changed cells that the list's painting is held while they are written.
TEST_F(TaskListFixture, ATickThatChangesHundredsOfCellsWritesEachOfThemExactly) {
  constexpr int TASKS = 120;
  const auto name_of = [](int i) { return std::to_string(i).append(".mp4"); };
  for (int i = 1; i <= TASKS; ++i) {
    add_download_task("http://h.example/f", "C:\\", name_of(i));
    task_list->at(i).total_size = 1000;
    set_counters(i, i, 1024 * i);
  }
  on_refresh_timer_tick();
  for (int i = 1; i <= TASKS; ++i) {
    const std::string percent = std::to_string(i / 10).append(".").append(std::to_string(i % 10)).append("0%");
    ASSERT_EQ(cells(i - 1), (Cells{name_of(i), "", percent, std::to_string(i).append(" KB"), "--:--:--", "00:00:01"}))
        << "task " << i;
  }
}

}  // namespace
