// A saved task list put beside the program before it starts, as a person finds it at the
// next start: restored rows, a paused task that resumes from its resume file, a finished
// one that opens, and damaged or hostile lists that load what they can.
#include <gtest/gtest.h>

#include <thread>

#include "platform/download_engine.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "tests/download_engine/service_support.h"
#include "tests/program/driver/file_open_recorder.h"
#include "tests/program/driver/program_driver.h"
#include "tests/program/saved_list_support.h"

using namespace program_driver;

namespace {

// The cells the loader writes (file name, size, progress, elapsed time); the refresh owns
// the others from its first tick on.
std::vector<std::string> loaded_cells(const ListView& list, int row) {
  return {list.cell(row, 0), list.cell(row, 1), list.cell(row, 2), list.cell(row, 5)};
}

constexpr long long MIB = 1024 * 1024;

// A file of that length whose bytes are not on disk: the file system keeps it sparse, so
// a test can offer gigabytes without writing them.
void put_sparse_file(const std::string& path, long long length) {
  SetFileAttributesW(to_wide(path).c_str(), FILE_ATTRIBUTE_NORMAL);  // a read-only one left by a broken run
  const ScopedHandle file(CreateFileW(to_wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr));
  LARGE_INTEGER end;
  end.QuadPart = length;
  if (!file || !SetFilePointerEx(file.get(), end, nullptr, FILE_BEGIN) || !SetEndOfFile(file.get()))
    throw DriverError("cannot make the sparse file " + path);
}

long long file_length(const std::string& path) {
  WIN32_FILE_ATTRIBUTE_DATA data{};
  if (!GetFileAttributesExW(to_wide(path).c_str(), GetFileExInfoStandard, &data)) return -1;
  return (static_cast<long long>(data.nFileSizeHigh) << 32) | data.nFileSizeLow;
}

// A file that cannot be deleted while this lives; writable again afterwards, so that the
// next run can clear the folder.
class ReadOnlyFile {
 public:
  explicit ReadOnlyFile(std::string path) : path_(std::move(path)) {
    if (!SetFileAttributesW(to_wide(path_).c_str(), FILE_ATTRIBUTE_READONLY))
      throw DriverError("cannot make " + path_ + " read-only");
  }
  ~ReadOnlyFile() { SetFileAttributesW(to_wide(path_).c_str(), FILE_ATTRIBUTE_NORMAL); }
  ReadOnlyFile(const ReadOnlyFile&) = delete;
  ReadOnlyFile& operator=(const ReadOnlyFile&) = delete;

 private:
  std::string path_;
};

}  // namespace

// Three saved tasks, paused, finished and downloading, in that order: the paused one
// resumes from its resume file and completes, the finished one opens.
TEST(SavedTaskList, RestoresRowsThatResumeAndOpenAndConsumesTheFiles) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const std::string save_dir = folder.file_path("下载") + "\\";
  ASSERT_TRUE(create_directory(folder.file_path("Data")));
  ASSERT_TRUE(create_directory(folder.file_path("下载")));
  const std::string url = http_url("four.mp4", "rate=400000");
  const ByteBuffer state = pause_a_real_transfer(url, save_dir + "暂停的歌.mp4.tmp");
  ASSERT_FALSE(state.empty());
  folder.put_file("Data\\77", as_text(state));
  folder.put_file("下载\\完成的歌.mp4", "finished file");
  folder.put_file("Data\\taskbook.ini",
                  task_list_file("3", {
                      {url, "77", "1", save_dir, "暂停的歌.mp4", "4194311", "1048576", "25.00%", "75"},
                      {http_url("one.mp4"), "78", "4", save_dir, "完成的歌.mp4", "1048699", "1048699", "100%", "3725"},
                      {http_url("tiny.bin"), "79", "0", save_dir, "下载中.bin", "3", "0", "", "0"},
                  }));

  const FileOpenRecorder player(".mp4", folder.file_path("opened.txt"));
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, folder);
  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  ASSERT_EQ(list.row_count(), 3);
  EXPECT_EQ(loaded_cells(list, 0), (std::vector<std::string>{"暂停的歌.mp4", "4.0MB", "25.00%", "00:01:15"}));
  EXPECT_EQ(loaded_cells(list, 1), (std::vector<std::string>{"完成的歌.mp4", "1024KB", "100%", "01:02:05"}));
  EXPECT_EQ(loaded_cells(list, 2), (std::vector<std::string>{"下载中.bin", "3B", "", "--:--:--"}));
  for (int row = 0; row < 3; ++row) EXPECT_EQ(list.cell(row, 4), "") << "no remaining time without a transfer";
  EXPECT_EQ(list.state_image(0), IMAGE_PAUSED);
  EXPECT_EQ(list.state_image(1), IMAGE_FINISHED);
  EXPECT_EQ(list.state_image(2), IMAGE_ACTIVE);
  save_screenshot(screenshot_path());

  // The list and the resume file that held a state are consumed; nothing was started, so
  // the paused part stays as the engine left it.
  EXPECT_FALSE(folder.has_file("Data\\taskbook.ini"));
  EXPECT_FALSE(folder.has_file("Data\\77"));
  EXPECT_TRUE(folder.has_file("下载\\暂停的歌.mp4.tmp"));
  EXPECT_FALSE(folder.has_file("下载\\下载中.bin.tmp"));

  // The paused task goes on from where the engine stopped and ends with the whole file.
  list.click_row(0);
  const Window start_button = window.control({.class_name = "Button", .position = POINT{10, 1}});
  ASSERT_TRUE(wait_until([&] { return start_button.enabled(); }, 5s));
  start_button.click();
  EXPECT_TRUE(wait_until([&] { return list.state_image(0) == IMAGE_FINISHED && list.cell(0, 2) == "100%"; }, 60s))
      << "row 0 shows image " << list.state_image(0) << ", progress " << list.cell(0, 2);
  EXPECT_TRUE(folder.has_file("下载\\暂停的歌.mp4"));
  EXPECT_FALSE(folder.has_file("下载\\暂停的歌.mp4.tmp"));
  EXPECT_TRUE(folder.file_bytes("下载\\暂停的歌.mp4") == as_text(source_file("four.mp4")))
      << "the resumed file differs from the served one";
  save_screenshot(screenshot_path("resumed"));

  // A double click on the finished row opens its file.
  list.click_row(1, 2);
  EXPECT_TRUE(wait_until([&] { return player.opened_file().has_value(); }, 5s));
  EXPECT_EQ(player.opened_file(), save_dir + "完成的歌.mp4");
}

// A list whose count gives no task loads nothing and is still consumed; the resume file no
// task read stays.
TEST(SavedTaskList, AListThatGivesNoTaskIsStillDeleted) {
  const SavedTask task{http_url("tiny.bin"), "1", "1", "C:\\", "x.bin", "3", "0", "", "0"};
  for (const std::string& file : {task_list_file("0", {task}), task_section(1, task)}) {
    const ProgramFolder folder = ProgramFolder::for_current_test();
    ASSERT_TRUE(create_directory(folder.file_path("Data")));
    folder.put_file("Data\\taskbook.ini", file);
    folder.put_file("Data\\1", "state");
    const ProgramUnderTest app = ProgramUnderTest::start(folder);
    const Window window = answer_prompt_and_wait_for_the_start(app, folder);
    EXPECT_EQ(app.list_view(window.control({.class_name = "SysListView32"})).row_count(), 0) << file;
    EXPECT_TRUE(wait_until([&] { return !folder.has_file("Data\\taskbook.ini"); }, 5s)) << file;
    EXPECT_EQ(folder.file_bytes("Data\\1"), "state");
  }
}

// The files the program finds are sometimes damaged or written by someone else. The start
// must load what it can and show the main window as it always does.
TEST(SavedTaskList, AHostileListLoadsWhatItCanAndTheWindowStillComes) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  ASSERT_TRUE(create_directory(folder.file_path("Data")));
  std::string long_name;
  while (long_name.size() < 12000) long_name += "长";
  std::vector<SavedTask> tasks;
  for (int i = 1; i <= 300; ++i) {
    const std::string number = std::to_string(i);
    tasks.push_back({"http://127.0.0.1:9/x", std::to_string(1000 + i), "1", "C:\\", std::string("f").append(number),
                     "1", "0", "", "0"});
  }
  tasks[0] = {std::string(12000, 'u'), "１０００", "７", "C:\\", long_name, "－５", "x", long_name, "2147483647"};
  tasks[1].state = "-1";
  tasks[2].state = "2147483647";
  tasks[3] = {"", "\xA1\xA1＋４２", "1", "", "全角.mp4", "９９９９９９９９９９９", "", "", "＋６１"};
  std::string file = task_list_file("2147483647", tasks);
  // Section 5 loses its heading (its keys fall into section 4, whose own come first), and
  // one far section claims two billion places.
  file.replace(file.find("[5]\r\n"), 5, "");
  file += "[2000000000]\r\n文件名称=远处\r\n";
  folder.put_file("Data\\taskbook.ini", file);
  folder.put_file("Data\\1000", std::string(100000, 'r'));  // far over any engine state
  folder.put_file("Data\\42", "");                           // empty: left in place
  folder.put_file("Data\\1006", std::string(5000, 's'));     // a paused task's, too long to resume

  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, folder);
  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  // Sections 1 to 300, the missing fifth as an empty task in its place, then the far one
  // right after them: the two billion places before it are not made.
  EXPECT_EQ(list.row_count(), 301);
  const std::string first_name = list.cell(0, 0);
  EXPECT_GT(first_name.size(), 4000u);
  EXPECT_EQ(long_name.compare(0, first_name.size(), first_name), 0) << "a long name is shown as far as it goes";
  EXPECT_EQ(list.cell(0, 1), "-5B");
  EXPECT_EQ(list.cell(0, 5), "03:14:07");
  EXPECT_EQ(list.state_image(0), 7) << "the state's own number, even with no image of that number";
  EXPECT_EQ(list.state_image(1), -1);
  EXPECT_EQ(loaded_cells(list, 3), (std::vector<std::string>{"全角.mp4", "2.0GB", "", "00:01:01"}));
  EXPECT_EQ(loaded_cells(list, 4), (std::vector<std::string>{"", "0B", "", "--:--:--"}));
  EXPECT_EQ(list.cell(299, 0), "f300");
  EXPECT_EQ(list.cell(300, 0), "远处");
  EXPECT_FALSE(folder.has_file("Data\\taskbook.ini"));
  EXPECT_FALSE(folder.has_file("Data\\1000")) << "a resume file that held data is consumed";
  EXPECT_TRUE(folder.has_file("Data\\42"));
  save_screenshot(screenshot_path());

  // The resume file too long for the engine held data, so it is consumed like any other;
  // its paused task has no state, and starting it changes nothing.
  EXPECT_FALSE(folder.has_file("Data\\1006"));
  list.click_row(5);
  const Window start_button = window.control({.class_name = "Button", .position = POINT{10, 1}});
  ASSERT_TRUE(wait_until([&] { return list.selected_row() == 5 && start_button.enabled(); }, 5s));
  start_button.click();
  Sleep(1500);
  EXPECT_EQ(list.state_image(5), IMAGE_PAUSED);
  EXPECT_EQ(loaded_cells(list, 5), (std::vector<std::string>{"f6", "1B", "", "--:--:--"}));

  // The program still works: closing it ends it as always.
  window.close();
  EXPECT_EQ(app.wait_for_exit(5s), std::optional<DWORD>(0));
}

// Resume files far too long to be a state: one of 1.75 GiB, more than this 32-bit program
// could hold, and one of 80 MiB that cannot be deleted and that forty paused tasks name.
// Neither is read: every row comes, the first file is consumed as one with content, the
// other stays as it was, for every start to find again.
TEST(SavedTaskList, ResumeFilesTooLongForAStateAreNeverRead) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  ASSERT_TRUE(create_directory(folder.file_path("Data")));
  put_sparse_file(folder.file_path("Data\\5"), 1792 * MIB);
  put_sparse_file(folder.file_path("Data\\6"), 80 * MIB);
  const ReadOnlyFile undeletable(folder.file_path("Data\\6"));
  std::vector<SavedTask> tasks{{http_url("one.mp4"), "5", "1", "C:\\", "大.mp4", "1048699", "0", "", "0"}};
  for (int i = 1; i <= 40; ++i)
    tasks.push_back({http_url("one.mp4"), "6", "1", "C:\\", "同" + std::to_string(i) + ".mp4", "1048699", "0", "", "0"});
  folder.put_file("Data\\taskbook.ini", task_list_file("41", tasks));

  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, folder);
  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  ASSERT_EQ(list.row_count(), 41);
  EXPECT_EQ(list.cell(0, 0), "大.mp4");
  EXPECT_EQ(list.cell(40, 0), "同40.mp4");
  EXPECT_EQ(list.state_image(40), IMAGE_PAUSED);
  EXPECT_FALSE(folder.has_file("Data\\5"));
  EXPECT_EQ(file_length(folder.file_path("Data\\6")), 80 * MIB);
  EXPECT_FALSE(folder.has_file("Data\\taskbook.ini"));
  window.close();
  EXPECT_EQ(app.wait_for_exit(5s), std::optional<DWORD>(0));
}

// A task list of 1.5 GiB was never saved by anyone: the start leaves it unread and in its
// place, loads nothing and comes as always.
TEST(SavedTaskList, AListTooLongToBeOneIsLeftAlone) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  ASSERT_TRUE(create_directory(folder.file_path("Data")));
  put_sparse_file(folder.file_path("Data\\taskbook.ini"), 1536 * MIB);

  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt_and_wait_for_the_start(app, folder);
  EXPECT_EQ(app.list_view(window.control({.class_name = "SysListView32"})).row_count(), 0);
  EXPECT_EQ(file_length(folder.file_path("Data\\taskbook.ini")), 1536 * MIB);
  window.close();
  EXPECT_EQ(app.wait_for_exit(5s), std::optional<DWORD>(0));
}
