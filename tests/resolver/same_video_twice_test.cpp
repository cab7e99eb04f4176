// The same video downloaded a second time while its first download runs, as a person does
// it: the ID copied again, the question answered Yes, "立即下载" pressed and the overwrite
// question answered Yes. The running download's file cannot be removed, so the press ends
// with the failure message and starts nothing, and the first download finishes whole under
// its own name.
#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

// Its file comes slowly (about half a minute), so that the second download meets the first.
const std::string SLOW_VIDEO_ID = "3100150";
const std::string TITLE = "慢歌";
const std::string FILE_NAME = "慢歌 - 歌手庚.mp4";

// Copies the ID, answers the clipboard watch's question Yes and gives the new-download
// window once the hand-off has filled in the video's name.
Window copy_and_accept(const ProgramUnderTest& app) {
  put_on_clipboard(SLOW_VIDEO_ID);
  app.wait_for_message_box("歌曲：" + TITLE, 20s).press_yes();
  const Window window = app.wait_for_window("新建下载", 5s);
  const Window name = window.control({.class_name = "Edit", .position = POINT{70, 45}});
  if (!wait_until([&] { return name.text() == FILE_NAME; }, 5s)) throw DriverError("the window shows " + name.text());
  return window;
}

}  // namespace

TEST(SameVideoTwice, TheSecondDownloadCannotRemoveTheRunningOnesFile) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  folder.put_file("配置项.ini", "[下载设置]\r\n下载检测=1\r\n下载目录=" + folder.file_path("下载") + "\\\r\n");
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  app.wait_for_message_box("提示：是否打开晴声网网址？").press_no();
  const Window main = app.wait_for_window("青岚工坊晴声网解析工具 - 下载管理");
  const ListView list = app.list_view(main.control({.class_name = "SysListView32"}));
  const std::string final_file = "下载\\" + FILE_NAME;
  const std::string part_file = final_file + ".tmp";

  // The first download runs: its row shows progress and its ".tmp" is there.
  const Window first = copy_and_accept(app);
  first.control({.text = "立即下载"}).click();
  ASSERT_TRUE(wait_until([&] { return !first.exists() && list.row_count() == 1; }, 5s));
  ASSERT_TRUE(wait_until([&] { return folder.has_file(part_file) && !list.cell(0, 2).empty(); }, 20s))
      << "the first download does not run";

  // The same video again: the question is about the running download's ".tmp".
  const Window second = copy_and_accept(app);
  second.control({.text = "立即下载"}).click();
  const MessageBoxWindow question = app.wait_for_message_box("文件已存在");
  EXPECT_EQ(question.message(), "存在同名文件，是否重新下载？");
  question.press_yes();
  const MessageBoxWindow failure = app.wait_for_message_box("覆盖失败");
  EXPECT_EQ(failure.message(), "覆盖同名文件失败，请检查！");
  save_screenshot(screenshot_path("refused"));
  failure.press_ok();
  ASSERT_TRUE(wait_until([&] { return !failure.exists(); }, 3s));
  Sleep(1500);  // a second task would have its row by now
  EXPECT_EQ(list.row_count(), 1);
  EXPECT_TRUE(second.exists()) << "a refused start leaves the window open";
  ASSERT_NE(list.cell(0, 2), "100%") << "the first download ended before the second press";
  second.control({.text = "取消下载"}).click();

  EXPECT_TRUE(wait_until([&] { return list.cell(0, 2) == "100%" && list.state_image(0) == 4; }, 120s))
      << "progress " << list.cell(0, 2);
  const ByteBuffer served = read_file(path_from_environment("QS_FILES_DIR") + "\\four.mp4");
  ASSERT_FALSE(served.empty());
  ASSERT_TRUE(wait_until([&] { return folder.has_file(final_file); }, 5s));
  EXPECT_TRUE(folder.file_bytes(final_file) == std::string(served.begin(), served.end()))
      << "the finished file differs from the served one";
  EXPECT_FALSE(folder.has_file(part_file));
  save_screenshot(screenshot_path("finished"));
}
