// Saved tasks whose resume files do not fit them, as a person may find them at a start: a
// resume file made for another file, and two paused tasks of one ".tmp" (the same video
// saved twice). A state is taken only for the task's own file, and a file is written by
// one task at a time.
#include <gtest/gtest.h>

#include "platform/files.h"
#include "tests/download_engine/service_support.h"
#include "tests/program/driver/program_driver.h"
#include "tests/program/saved_list_support.h"

using namespace program_driver;

namespace {

// Selects the row and presses the start button once it is enabled for that row.
void press_start(const Window& window, const ListView& list, int row) {
  list.click_row(row);
  const Window start_button = window.control({.class_name = "Button", .position = POINT{10, 1}});
  if (!wait_until([&] { return list.selected_row() == row && start_button.enabled(); }, 5s))
    throw DriverError("the start button is not enabled for row " + std::to_string(row));
  start_button.click();
}

struct SavedProgram {
  ProgramFolder folder = ProgramFolder::for_current_test();
  std::string save_dir = folder.file_path("下载") + "\\";

  SavedProgram() {
    create_directory(folder.file_path("Data"));
    create_directory(folder.file_path("下载"));
  }
};

}  // namespace

// The resume file holds a real state of a transfer into another, existing file: the start
// is refused, that file stays as it was and the file the list names is never made.
TEST(SavedResumeFile, ForAnotherFileIsRefused) {
  const SavedProgram saved;
  const std::string url = http_url("four.mp4", "rate=400000");
  const ByteBuffer state = pause_a_real_transfer(url, saved.save_dir + "别的歌.mp4.tmp");
  const std::string other_before = saved.folder.file_bytes("下载\\别的歌.mp4.tmp");
  saved.folder.put_file("Data\\77", as_text(state));
  saved.folder.put_file("Data\\taskbook.ini",
                        task_list_file("1", {{url, "77", "1", saved.save_dir, "列表的歌.mp4", "4194311", "204800", "4.88%", "3"}}));

  const ProgramUnderTest app = ProgramUnderTest::start(saved.folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, saved.folder);
  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  ASSERT_EQ(list.row_count(), 1);
  press_start(window, list, 0);
  Sleep(2000);  // time enough for a resume to connect and write: none may
  EXPECT_EQ(list.state_image(0), IMAGE_PAUSED);
  EXPECT_TRUE(saved.folder.file_bytes("下载\\别的歌.mp4.tmp") == other_before) << "the other file was written";
  EXPECT_FALSE(saved.folder.has_file("下载\\列表的歌.mp4.tmp"));
  EXPECT_FALSE(saved.folder.has_file("下载\\列表的歌.mp4"));
  save_screenshot(screenshot_path());
}

// Both resume files hold one state of one ".tmp". While the first task runs, the second's
// start is refused and it stays paused; the first finishes with the whole file.
TEST(SavedResumeFile, TwoTasksOfOneTemporaryFileNeverRunTogether) {
  const SavedProgram saved;
  const std::string url = http_url("four.mp4", "rate=100000");
  const ByteBuffer state = pause_a_real_transfer(url, saved.save_dir + "同一首.mp4.tmp");
  saved.folder.put_file("Data\\77", as_text(state));
  saved.folder.put_file("Data\\78", as_text(state));
  const SavedTask task{url, "77", "1", saved.save_dir, "同一首.mp4", "4194311", "204800", "4.88%", "2"};
  SavedTask twin = task;
  twin.task_id = "78";
  saved.folder.put_file("Data\\taskbook.ini", task_list_file("2", {task, twin}));

  const ProgramUnderTest app = ProgramUnderTest::start(saved.folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, saved.folder);
  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  ASSERT_EQ(list.row_count(), 2);
  press_start(window, list, 0);
  ASSERT_TRUE(wait_until([&] { return list.state_image(0) == IMAGE_ACTIVE; }, 5s));
  press_start(window, list, 1);
  Sleep(1500);  // a second writer would have started by now
  EXPECT_EQ(list.state_image(1), IMAGE_PAUSED) << "the second task of the file was started";
  ASSERT_NE(list.state_image(0), IMAGE_FINISHED) << "the first task ended before the second was tried";
  save_screenshot(screenshot_path("refused"));

  EXPECT_TRUE(wait_until([&] { return list.state_image(0) == IMAGE_FINISHED && list.cell(0, 2) == "100%"; }, 90s))
      << "row 0 shows image " << list.state_image(0) << ", progress " << list.cell(0, 2);
  EXPECT_TRUE(saved.folder.file_bytes("下载\\同一首.mp4") == as_text(source_file("four.mp4")))
      << "the finished file differs from the served one";
  EXPECT_FALSE(saved.folder.has_file("下载\\同一首.mp4.tmp"));
  EXPECT_EQ(list.state_image(1), IMAGE_PAUSED);
}
