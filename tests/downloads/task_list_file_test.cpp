// Reading the saved task list: how many tasks a file gives, and what each task holds,
// for sound, damaged and hostile files.
#include <gtest/gtest.h>

#include "downloads/task_list_file.h"

namespace {

std::string sections(int first, int last) {
  std::string text;
  for (int i = first; i <= last; ++i) {
    const std::string number = std::to_string(i);
    text.append("[").append(number).append("]\r\n文件名称=f").append(number).append("\r\n");
  }
  return text;
}

// The count section with that value, then the given sections.
std::string with_count(const char* count, const std::string& rest) {
  std::string text = "[任务总数]\r\n列表总数=";
  text.append(count).append("\r\n").append(rest);
  return text;
}

}  // namespace

TEST(SavedTaskCount, FollowsTheStatedCountButNeverBeyondWhatTheFileHolds) {
  struct Case { const char* what; std::string text; int32_t expected; };
  const Case cases[] = {
      {"no count section", sections(1, 3), 0},
      {"count 0", with_count("0", sections(1, 3)), 0},
      {"negative count", with_count("-3", sections(1, 3)), 0},
      {"count not a number", with_count("三", sections(1, 3)), 0},
      {"sound file", with_count("3", sections(1, 3)), 3},
      {"full-width count", with_count("\xA1\xA1＋３", sections(1, 3)), 3},
      {"sections above the count", with_count("2", sections(1, 5)), 2},
      // A missing section inside the range keeps its place as an empty task.
      {"middle section missing", with_count("3", sections(1, 1) + sections(3, 3)), 3},
      {"huge count, three sections", with_count("2147483647", sections(1, 3)), 3},
      {"count beyond int32", with_count("99999999999", sections(1, 2)), 2},
      {"no task after the last section", with_count("50", sections(1, 2)), 2},
      // One far section must not make two billion empty tasks.
      {"one far section", with_count("2147483647", sections(2000000000, 2000000000)), 2},
      {"names not in the file's form", "[任务总数]\r\n列表总数=3\r\n[01]\r\n[+2]\r\n[ 3x]\r\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(saved_task_count(IniIndex(c.text)), c.expected) << c.what;
}

TEST(ReadSavedTask, ReadsTheNineKeysWithNumbersAfterFullWidthBecameHalfWidth) {
  const std::string text =
      "[2]\r\n"
      "下载地址=http://hc.qingsheng.example/v/1.flv?a=1&b=2\r\n"
      "对象信息=\xA1\xA1１２\r\n"
      "下载状态=７\r\n"
      "保存路径=C:\\下载\\\r\n"
      "文件名称=歌 - 人.mp4\r\n"
      "文件大小=－１５abc\r\n"
      "已下大小=  +20 bytes\r\n"
      "下载进度=33.33%\r\n"
      "已用时间=2147483648\r\n"
      "[3]\r\n";
  const IniIndex file(text);
  const DownloadTask task = read_saved_task(file, 2);
  EXPECT_EQ(task.url, "http://hc.qingsheng.example/v/1.flv?a=1&b=2");
  EXPECT_EQ(task.task_id, 12);
  EXPECT_EQ(task.state, 7) << "a state outside 0, 1 and 4 is kept as it is";
  EXPECT_EQ(task.save_dir, "C:\\下载\\");
  EXPECT_EQ(task.file_name, "歌 - 人.mp4");
  EXPECT_EQ(task.total_size, -15);
  EXPECT_EQ(task.bytes_done, 20);
  EXPECT_EQ(task.progress_text, "33.33%");
  EXPECT_EQ(task.elapsed_seconds, 2147483647);
  EXPECT_TRUE(task.resume_state.empty());

  // An empty or missing section gives empty texts and zeros.
  for (int32_t section : {3, 4}) {
    const DownloadTask empty = read_saved_task(file, section);
    EXPECT_EQ(empty.url + empty.save_dir + empty.file_name + empty.progress_text, "") << section;
    EXPECT_EQ(empty.task_id | empty.state | empty.total_size | empty.bytes_done | empty.elapsed_seconds, 0);
  }
}

TEST(ResumeFileName, IsTheDataFolderAndTheDecimalTaskId) {
  EXPECT_EQ(resume_file_name(12), ".\\Data\\12");
  EXPECT_EQ(resume_file_name(0), ".\\Data\\0");
  EXPECT_EQ(resume_file_name(-7), ".\\Data\\-7");
}
