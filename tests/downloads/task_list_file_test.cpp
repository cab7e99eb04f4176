// Reading the saved task list: which tasks a file gives, and what each task holds,
// for sound, damaged and hostile files; and the loader on a real main window.
#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <tuple>
#include <vector>

#include "downloads/task_list_file.h"
#include "downloads/task_rows.h"
#include "platform/files.h"
#include "platform/text.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

// Nothing of main_window is bound: the loader only fills its list.
std::span<const Binding> main_window_bindings() { return {}; }

namespace {

std::string sections(long long first, long long last) {
  std::string text;
  for (long long i = first; i <= last; ++i) {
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

std::vector<int32_t> numbers(int32_t first, int32_t last) {
  std::vector<int32_t> all;
  for (int32_t i = first; i <= last; ++i) all.push_back(i);
  return all;
}

std::vector<int32_t> with(std::vector<int32_t> list, int32_t number) {
  list.push_back(number);
  return list;
}

}  // namespace

TEST(SavedTaskSections, FollowTheStatedCountAndKeepEverySectionPresentWithinIt) {
  const std::vector<int32_t> no_task;
  struct Case { const char* what; std::string text; std::optional<std::vector<int32_t>> expected; };
  const Case cases[] = {
      {"no count section", sections(1, 3), no_task},
      {"count 0", with_count("0", sections(1, 3)), no_task},
      {"negative count", with_count("-3", sections(1, 3)), no_task},
      {"count not a number", with_count("三", sections(1, 3)), no_task},
      {"sound file", with_count("3", sections(1, 3)), numbers(1, 3)},
      {"full-width count", with_count("\xA1\xA1＋３", sections(1, 3)), numbers(1, 3)},
      {"sections above the count", with_count("2", sections(1, 5)), numbers(1, 2)},
      // A missing section keeps its place as an empty task, and so the later tasks keep theirs.
      {"middle section missing", with_count("3", sections(1, 1) + sections(3, 3)), numbers(1, 3)},
      {"two missing before the last", with_count("4", sections(1, 1) + sections(4, 4)), numbers(1, 4)},
      {"last section missing", with_count("4", sections(1, 3)), numbers(1, 4)},
      {"sections in another order", with_count("3", sections(3, 3) + sections(1, 2)), numbers(1, 3)},
      // Empty tasks never outnumber the saved ones: a gap that would is closed up.
      {"huge count, three sections", with_count("2147483647", sections(1, 3)), numbers(1, 3)},
      {"count beyond int32", with_count("99999999999", sections(1, 2)), numbers(1, 2)},
      {"a count far beyond the last section", with_count("50", sections(1, 2)), numbers(1, 2)},
      {"one far section", with_count("2147483647", sections(2000000000, 2000000000)), {{2000000000}}},
      {"a far section after sound ones", with_count("2147483647", sections(1, 3) + sections(2147483647, 2147483647)),
       {{1, 2, 3, 2147483647}}},
      {"a small gap after a closed one", with_count("1000", sections(1, 2) + sections(500, 501) + sections(503, 503)),
       {{1, 2, 500, 501, 502, 503}}},
      {"names not in the file's form", "[任务总数]\r\n列表总数=3\r\n[01]\r\n[+2]\r\n[ 3x]\r\n", no_task},
      // More tasks than a list holds: it is no list, and nothing is taken from it. Empty
      // tasks never take a list past that bound either.
      {"the most tasks", with_count("2000", sections(1, 2000)), numbers(1, 2000)},
      {"one task more", with_count("3000", sections(1, 2001)), std::nullopt},
      {"sections above the count are no tasks", with_count("2000", sections(1, 2001)), numbers(1, 2000)},
      {"a gap that just fits the bound", with_count("2000", sections(1, 1500) + sections(2000, 2000)),
       numbers(1, 2000)},
      {"a gap one past the bound", with_count("2001", sections(1, 1500) + sections(2001, 2001)),
       with(numbers(1, 1500), 2001)},
  };
  for (const Case& c : cases) EXPECT_EQ(saved_task_sections(IniIndex(c.text)), c.expected) << c.what;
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

namespace {

// Every member, for comparing whole records.
auto members(const TaskParam& p) {
  return std::tie(p.task_flags, p.source_url, p.local_file, p.ftp_user, p.ftp_password, p.connection_count,
                  p.speed_limit, p.connect_timeout_ms, p.receive_timeout_ms, p.min_segment_bytes, p.stop_wait_ms,
                  p.user_agent, p.referer, p.reserved_14, p.event_callback, p.reserved_16, p.reserved_17,
                  p.reserved_18, p.reserved_19, p.reserved_20);
}

// The loader as the start runs it: a real main window's list, an empty task_list, and a
// program folder of its own made the current directory.
class TaskListLoader : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!is_window_loaded(main_window)) ASSERT_TRUE(load_window(main_window, false));
  }
  void SetUp() override {
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    LARGE_INTEGER now;  // process ids come again from run to run; the clock does not
    QueryPerformanceCounter(&now);
    folder_ = to_gbk(temp) + "qs-loader-" + std::to_string(now.QuadPart);
    ASSERT_TRUE(create_directory(folder_));
    GetCurrentDirectoryW(MAX_PATH, previous_directory_);
    ASSERT_TRUE(SetCurrentDirectoryW(to_wide(folder_).c_str()));
    task_list = new TaskList();
  }
  void TearDown() override {
    delete task_list;
    task_list = nullptr;
    for (int row = list_item_count(unit(main_window, main_window_units::TASK_LIST)) - 1; row >= 0; --row)
      delete_task_row(row);
    SetCurrentDirectoryW(previous_directory_);
    std::error_code ignored;
    std::filesystem::remove_all(std::filesystem::path(to_wide(folder_)), ignored);
  }
  std::string folder_;
  wchar_t previous_directory_[MAX_PATH] = {};
};

}  // namespace

// Restored tasks resume through the engine with five connections into their own ".tmp",
// reporting to the program; every other parameter is the engine's default.
TEST_F(TaskListLoader, RestoredTasksGetTheirOwnEngineParameters) {
  ASSERT_TRUE(create_directory(".\\Data"));
  ASSERT_TRUE(write_file(TASK_LIST_FILE, std::string_view(
      "[任务总数]\r\n列表总数=2\r\n"
      "[1]\r\n下载地址=http://hc.qingsheng.example/v/1.mp4\r\n对象信息=7\r\n下载状态=1\r\n"
      "保存路径=C:\\下载\\\r\n文件名称=歌 - 人.mp4\r\n"
      "[2]\r\n下载地址=ftp://files.example/b.bin\r\n对象信息=8\r\n下载状态=4\r\n"
      "保存路径=D:\\\r\n文件名称=b.bin\r\n")));
  ASSERT_TRUE(write_file(".\\Data\\7", std::string_view("a state")));

  EXPECT_TRUE(load_or_save_task_list(TASK_LIST_LOAD));
  ASSERT_EQ(task_list->count(), 2);
  const std::pair<const char*, const char*> expected_files[] = {
      {"http://hc.qingsheng.example/v/1.mp4", "C:\\下载\\歌 - 人.mp4.tmp"},
      {"ftp://files.example/b.bin", "D:\\b.bin.tmp"},
  };
  for (int i = 1; i <= 2; ++i) {
    TaskParam expected;  // the engine's defaults
    expected.task_flags = TASK_FLAG_DOWNLOAD;
    expected.source_url = expected_files[i - 1].first;
    expected.local_file = expected_files[i - 1].second;
    expected.connection_count = 5;
    expected.speed_limit = 0;
    expected.event_callback = forward_download_event;
    EXPECT_EQ(members(task_list->at(i).task_params), members(expected)) << "task " << i;
    EXPECT_EQ(download_task_handle(task_list->at(i).download), NO_TASK_HANDLE) << "nothing is started";
  }
  EXPECT_EQ(task_list->at(1).resume_state, (ByteBuffer{'a', ' ', 's', 't', 'a', 't', 'e'}));
  EXPECT_TRUE(task_list->at(2).resume_state.empty());
  EXPECT_FALSE(file_exists(".\\Data\\7"));
  EXPECT_FALSE(file_exists(TASK_LIST_FILE));
}

// A list beyond the bounds of any kept list is neither loaded nor deleted: whatever it
// holds stays for someone to look at.
TEST_F(TaskListLoader, ListsBeyondTheirBoundsAreLeftAlone) {
  ASSERT_TRUE(create_directory(".\\Data"));
  std::string one_byte_too_long = with_count("1", sections(1, 1));
  one_byte_too_long.resize(TASK_LIST_MAX_BYTES + 1, ' ');
  const std::pair<const char*, std::string> lists[] = {
      {"one task too many", with_count("2001", sections(1, 2001))},
      {"one byte too long", one_byte_too_long},
  };
  for (const auto& [what, text] : lists) {
    ASSERT_TRUE(write_file(TASK_LIST_FILE, text));
    EXPECT_FALSE(load_or_save_task_list(TASK_LIST_LOAD)) << what;
    EXPECT_EQ(task_list->count(), 0) << what;
    EXPECT_EQ(list_item_count(unit(main_window, main_window_units::TASK_LIST)), 0) << what;
    EXPECT_EQ(read_file(TASK_LIST_FILE).size(), text.size()) << what;
  }
}
