// Downloads from the fake service through the real engine and the real main window,
// loaded in this process as the program loads it: tasks are added the way the
// new-download window adds them, and worked with the list, the picture buttons and the
// mouse as a person works them. This thread is the UI thread; every wait serves messages.
#include <windows.h>
#include <commctrl.h>
#include <shellapi.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "app/globals.h"
#include "app/program.h"
#include "downloads/download_tasks.h"
#include "platform/files.h"
#include "platform/handle.h"
#include "platform/text.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"
#include "tests/download_engine/service_support.h"
#include "tests/program/driver/program_driver.h"

namespace {

namespace units = main_window_units;
constexpr int WAIT_MS = 30000;

UnitRef list() { return unit(main_window, units::TASK_LIST); }
HWND main_hwnd() { return reinterpret_cast<HWND>(window_handle_of(main_window)); }
HWND list_hwnd() { return FindWindowExW(main_hwnd(), nullptr, WC_LISTVIEWW, nullptr); }
std::string cell(int row, int column) { return list_get_cell_text(list(), row, column); }

void serve_messages_for(int milliseconds) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < static_cast<DWORD>(milliseconds)) {
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
    MsgWaitForMultipleObjects(0, nullptr, FALSE, 10, QS_ALLINPUT);
  }
}

template <class Condition>
bool serve_until(Condition condition, int timeout_ms = WAIT_MS) {
  for (int waited = 0; waited < timeout_ms; waited += 20) {
    if (condition()) return true;
    serve_messages_for(20);
  }
  return condition();
}

// The usage prompt at start: answered No, as a person who has read it does.
DWORD WINAPI answer_usage_prompt(void*) {
  const std::wstring caption = to_wide("提示：是否打开晴声网网址？");
  for (int waited = 0; waited < WAIT_MS; waited += 20) {
    if (HWND box = FindWindowW(L"#32770", caption.c_str())) {
      PostMessageW(box, WM_COMMAND, IDNO, 0);
      return 0;
    }
    Sleep(20);
  }
  return 1;
}

// The program's own start: globals, then the main window with its created handler.
void start_like_the_program() {
  init_globals();
  CloseHandle(CreateThread(nullptr, 0, answer_usage_prompt, nullptr, 0, nullptr));
  ASSERT_TRUE(load_start_window(main_window));
  // The hand-off poll and the clipboard watch have nothing to do with these tests.
  timer_interval(unit(main_window, units::HANDOFF_TIMER), 0);
  timer_interval(unit(main_window, units::CLIPBOARD_TIMER), 0);
  download_engine_init(20480, 0, 0);
}

// Releases of the left button that the list has taken from its queue while one lives.
// With every core busy the system hands a click over long after it was sent, so a click
// has taken effect only once the list has had each of its releases.
class ListButtonReleases {
 public:
  ListButtonReleases() : hook_(SetWindowsHookExW(WH_MOUSE, count, nullptr, GetCurrentThreadId())) { count_ = 0; }
  int count() const { return count_; }

 private:
  static LRESULT CALLBACK count(int code, WPARAM message, LPARAM info) {
    if (code == HC_ACTION && message == WM_LBUTTONUP && reinterpret_cast<MOUSEHOOKSTRUCT*>(info)->hwnd == list_hwnd())
      ++count_;
    return CallNextHookEx(nullptr, code, message, info);
  }
  static inline int count_ = 0;
  OwnedHandle<HHOOK, UnhookWindowsHookEx> hook_;
};

// A real mouse click (or double click) on the row's file-name cell, done once the list
// has had every release and that row is its current one.
void click_row(int row, bool twice = false) {
  RECT rect{};
  rect.left = LVIR_LABEL;
  if (!SendMessageW(list_hwnd(), LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(&rect)))
    throw program_driver::DriverError("the list has no row " + std::to_string(row) + " to click");
  POINT point{rect.left + 10, (rect.top + rect.bottom) / 2};
  ClientToScreen(list_hwnd(), &point);
  // A click soon after another one at the same place would count as a double click.
  serve_messages_for(static_cast<int>(GetDoubleClickTime()) + 50);
  SetForegroundWindow(main_hwnd());
  const int clicks = twice ? 2 : 1;
  const ListButtonReleases releases;
  program_driver::mouse_click_at(point, clicks);
  if (!serve_until([&] { return releases.count() == clicks && list_current_item(list()) == row; }))
    throw program_driver::DriverError("clicked row " + std::to_string(row) + " " + std::to_string(clicks) +
                                      " times: the list had " + std::to_string(releases.count()) +
                                      " releases and its current row is " + std::to_string(list_current_item(list())));
}

HWND button(const char* name) {
  const auto* design = [&]() -> const UnitDesign* {
    for (const UnitDesign& unit_design : main_window.units)
      if (std::string(unit_design.name) == name) return &unit_design;
    return nullptr;
  }();
  POINT corner{design->left + 1, design->top + 1};
  return ChildWindowFromPointEx(main_hwnd(), corner, CWP_SKIPINVISIBLE);
}

// A press of the picture button, as the mouse gives it; a disabled button ignores it.
void press(const char* name) {
  SendMessageW(button(name), BM_CLICK, 0, 0);
  serve_messages_for(50);
}

// The Delete key, pressed while the list has the keyboard focus; done once a row went.
void press_delete_key() {
  const int rows = list_item_count(list());
  SetFocus(list_hwnd());
  INPUT key[2] = {};
  key[0].type = key[1].type = INPUT_KEYBOARD;
  key[0].ki.wVk = key[1].ki.wVk = VK_DELETE;
  key[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, key, sizeof(INPUT));
  if (!serve_until([&] { return list_item_count(list()) != rows; }))
    throw program_driver::DriverError("the Delete key left the list's " + std::to_string(rows) + " rows");
}

bool enabled(const char* name) { return IsWindowEnabled(button(name)) != 0; }

bool same_file(const std::string& path, const std::string& source) {
  const ByteBuffer got = read_file(path);
  const ByteBuffer want = source_file(source);
  return !want.empty() && got == want;
}

// Closing the main window ends the process at once, so it is tried in a process of its
// own: this executable again, told to close its window while two downloads run.
constexpr char CLOSE_WHILE_DOWNLOADING[] = "--close-while-downloading";

int close_while_downloading(const std::string& folder) {
  start_like_the_program();
  add_download_task(once(http_url("four.mp4", "rate=300000")), folder, "a.mp4");
  add_download_task(once(http_url("four.mp4", "rate=300000")), folder, "b.mp4", 0, 5);
  if (!serve_until([] { return task_list->at(1).bytes_done > 0 && task_list->at(2).bytes_done > 0; })) return 2;
  close_window(main_window);
  serve_messages_for(10000);
  return 3;  // still running: the close did not end the process
}

// Defined before the suite that loads the main window in this process, so that it runs
// first: while this process holds the program's single-instance event, the child would
// hand over to it as a second instance instead of downloading.
TEST(TaskRoadOwnProcess, ClosingTheWindowWhileDownloadsRunEndsTheProcessAtOnceWithCodeZero) {
  const std::string folder = fresh_folder();
  wchar_t self[MAX_PATH];
  GetModuleFileNameW(nullptr, self, MAX_PATH);
  // The folder goes without its final "\", which would escape the closing quote.
  std::wstring command = L"\"" + std::wstring(self) + L"\" " + to_wide(CLOSE_WHILE_DOWNLOADING) + L" \"" +
                         to_wide(folder.substr(0, folder.size() - 1)) + L"\"";
  STARTUPINFOW startup{};
  startup.cb = sizeof(startup);
  PROCESS_INFORMATION process{};
  ASSERT_TRUE(CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &startup, &process));
  CloseHandle(process.hThread);
  const DWORD waited = WaitForSingleObject(process.hProcess, 60000);
  DWORD code = 99;
  GetExitCodeProcess(process.hProcess, &code);
  if (waited != WAIT_OBJECT_0) TerminateProcess(process.hProcess, 1);
  CloseHandle(process.hProcess);
  ASSERT_EQ(waited, WAIT_OBJECT_0);
  EXPECT_EQ(code, 0u) << "2: no bytes arrived, 3: the close did not end the process";
  // The transfers ended with the process: their partial files stay as they were.
  for (const char* name : {"a.mp4", "b.mp4"}) {
    EXPECT_TRUE(file_exists(folder + name + ".tmp")) << name;
    EXPECT_FALSE(file_exists(folder + name)) << name;
  }
}

class TaskRoad : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!is_window_loaded(main_window)) start_like_the_program();
  }
  void SetUp() override { folder_ = fresh_folder(); }
  void TearDown() override {
    // Whatever a test left is deleted as a person would delete it.
    while (task_list->count() > 0) {
      const int before = task_list->count();
      click_row(0);
      press(units::DELETE_BUTTON);
      if (task_list->count() == before) {
        ADD_FAILURE() << "the delete button removed nothing";
        break;
      }
    }
  }
  // Bytes arrived and a refresh showed them.
  static bool progress_shown(int row) { return !cell(row, 2).empty() && task_list->at(row + 1).bytes_done > 0; }

  std::string folder_;
};

TEST_F(TaskRoad, ADownloadShowsSizeProgressAndTimesThenFinishesAtItsFinalNameByteIdentical) {
  add_download_task(once(http_url("four.mp4", "rate=1000000")), folder_, "四.mp4");
  ASSERT_EQ(list_item_count(list()), 1);
  EXPECT_EQ(cell(0, 0), "四.mp4");
  EXPECT_EQ(cell(0, 5), "00:00:00");
  ASSERT_TRUE(serve_until([] { return !cell(0, 1).empty(); })) << "size never shown";
  EXPECT_EQ(cell(0, 1), "4.0MB");
  ASSERT_TRUE(serve_until([] { return progress_shown(0) && cell(0, 5) == "00:00:02"; }));
  const std::string progress = cell(0, 2), speed = cell(0, 3), remaining = cell(0, 4);
  EXPECT_NE(progress, "100.00%");
  EXPECT_EQ(progress.back(), '%');
  EXPECT_EQ(speed.substr(speed.size() - 3), " KB");
  EXPECT_GT(std::stoi(speed), 500) << speed;  // about 977 KB a second at this rate
  EXPECT_EQ(remaining.size(), 8u) << remaining;
  EXPECT_EQ(list_get_state_image(list(), 0), ROW_IMAGE_ACTIVE);

  ASSERT_TRUE(serve_until([] { return task_list->at(1).state == TASK_FINISHED; }));
  EXPECT_EQ(list_get_state_image(list(), 0), ROW_IMAGE_FINISHED);
  EXPECT_EQ(cell(0, 2), "100%");
  EXPECT_EQ(cell(0, 3), " ");
  EXPECT_EQ(cell(0, 4), " ");
  EXPECT_TRUE(same_file(folder_ + "四.mp4", "four.mp4"));
  EXPECT_FALSE(file_exists(folder_ + "四.mp4.tmp"));
  serve_messages_for(1100);  // a refresh after the end changes none of it
  EXPECT_EQ(cell(0, 2), "100%");
  EXPECT_EQ(cell(0, 3), " ");
}

TEST_F(TaskRoad, PauseAndResumeByTheButtonsAndByDoubleClickKeepTheFileByteIdentical) {
  add_download_task(once(http_url("four.mp4", "rate=700000")), folder_, "暂停.mp4");
  ASSERT_TRUE(serve_until([] { return progress_shown(0); }));
  click_row(0);
  ASSERT_EQ(selected_task, 1);
  EXPECT_FALSE(enabled(units::START_BUTTON));
  ASSERT_TRUE(enabled(units::PAUSE_BUTTON));
  press(units::PAUSE_BUTTON);
  ASSERT_EQ(task_list->at(1).state, TASK_PAUSED);
  EXPECT_EQ(list_get_state_image(list(), 0), ROW_IMAGE_PAUSED);
  EXPECT_FALSE(task_list->at(1).resume_state.empty());
  EXPECT_EQ(cell(0, 3), " ");
  EXPECT_EQ(cell(0, 4), " ");
  EXPECT_TRUE(enabled(units::START_BUTTON));
  EXPECT_FALSE(enabled(units::PAUSE_BUTTON));
  const std::string elapsed = cell(0, 5), progress = cell(0, 2);
  serve_messages_for(2200);  // two refreshes: a paused task stands still
  EXPECT_EQ(cell(0, 5), elapsed);
  EXPECT_EQ(cell(0, 2), progress);
  EXPECT_EQ(task_list->at(1).bytes_done, 0);

  const int32_t first_handle = task_list->at(1).task_id;
  press(units::START_BUTTON);
  ASSERT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  EXPECT_TRUE(task_list->at(1).resume_state.empty());
  ASSERT_TRUE(serve_until([&] { return task_list->at(1).task_id != first_handle && progress_shown(0); }))
      << "the resumed task reports its size with a new handle";

  click_row(0, true);  // double click: pause
  ASSERT_EQ(task_list->at(1).state, TASK_PAUSED);
  click_row(0, true);  // and resume
  ASSERT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  ASSERT_TRUE(serve_until([] { return task_list->at(1).state == TASK_FINISHED; }));
  EXPECT_TRUE(same_file(folder_ + "暂停.mp4", "four.mp4"));
}

TEST_F(TaskRoad, DeleteWhileRunningStopsTheTransferAndLeavesItsPartialFile) {
  add_download_task(once(http_url("four.mp4", "rate=500000")), folder_, "a.mp4");
  add_download_task(once(http_url("four.mp4")), folder_, "b.mp4", 0, 5);  // full speed, five connections
  ASSERT_TRUE(serve_until([] { return progress_shown(0); }));
  click_row(0);
  press(units::DELETE_BUTTON);
  ASSERT_EQ(task_list->count(), 1);
  EXPECT_EQ(cell(0, 0), "b.mp4");
  EXPECT_TRUE(file_exists(folder_ + "a.mp4.tmp"));
  // Deleting the five-connection task at once, while its events stream in.
  click_row(0);
  press_delete_key();
  ASSERT_EQ(task_list->count(), 0);
  EXPECT_EQ(list_item_count(list()), 0);
  const ByteBuffer partial = read_file(folder_ + "a.mp4.tmp");
  serve_messages_for(1500);
  EXPECT_EQ(read_file(folder_ + "a.mp4.tmp"), partial) << "nothing writes into it any more";
  EXPECT_FALSE(file_exists(folder_ + "a.mp4"));
}

TEST_F(TaskRoad, AWorkerThatCannotCreateItsFileRemovesTheRow) {
  add_download_task(once(http_url("one.mp4")), folder_ + "没有这个文件夹\\", "one.mp4");
  add_download_task(once(http_url("one.mp4", "rate=200000")), folder_, "stays.mp4");
  ASSERT_TRUE(serve_until([] { return task_list->count() == 1; }));
  EXPECT_EQ(list_item_count(list()), 1);
  EXPECT_EQ(cell(0, 0), "stays.mp4");
}

TEST_F(TaskRoad, ResumingATaskWhoseTemporaryFileWasDeletedRemovesTheRow) {
  add_download_task(once(http_url("four.mp4", "rate=300000")), folder_, "gone.mp4");
  ASSERT_TRUE(serve_until([] { return progress_shown(0); }));
  click_row(0);
  press(units::PAUSE_BUTTON);
  ASSERT_EQ(task_list->at(1).state, TASK_PAUSED);
  ASSERT_TRUE(delete_file(folder_ + "gone.mp4.tmp"));
  press(units::START_BUTTON);
  ASSERT_TRUE(serve_until([] { return task_list->count() == 0; }));
  EXPECT_EQ(list_item_count(list()), 0);
  EXPECT_FALSE(enabled(units::DELETE_BUTTON));
}

// While one lives, the shell opens files of the type ".qsopen" and folders with the
// driver's url_recorder, which writes the path it was given into a file. The commands
// that were there before come back afterwards.
class ShellRecorder {
 public:
  ShellRecorder() {
    const std::wstring command = L"\"" + to_wide(program_driver::path_from_environment("QS_URL_RECORDER")) +
                                 L"\" \"" + to_wide(record_file_) + L"\" \"%1\"";
    replace(L"Software\\Classes\\.qsopen", L"QsOpenRecorded");
    for (const wchar_t* key : {L"Software\\Classes\\QsOpenRecorded\\shell\\open\\command",
                               L"Software\\Classes\\Folder\\shell\\open\\command",
                               L"Software\\Classes\\Directory\\shell\\open\\command"})
      replace(key, command);
  }
  ~ShellRecorder() {
    for (auto& [key, previous] : replaced_) {
      if (previous) write_default(key, *previous);
      else RegDeleteValueW(key, nullptr);
      RegCloseKey(key);
    }
  }
  // The path the shell was given, "" (with a failure) when it opened nothing.
  std::string opened() {
    EXPECT_TRUE(serve_until([&] { return file_exists(record_file_); }, 15000)) << "the shell opened nothing";
    const std::string path = to_text(read_file(record_file_));
    delete_file(record_file_);
    return path;
  }

 private:
  void replace(const wchar_t* name, const std::wstring& value) {
    HKEY key;
    if (RegCreateKeyExW(HKEY_LOCAL_MACHINE, name, 0, nullptr, 0, KEY_READ | KEY_WRITE, nullptr, &key, nullptr) !=
        ERROR_SUCCESS)
      return;
    std::optional<std::wstring> previous;
    wchar_t buffer[1024];
    DWORD size = sizeof buffer;
    if (RegQueryValueExW(key, nullptr, nullptr, nullptr, reinterpret_cast<BYTE*>(buffer), &size) == ERROR_SUCCESS)
      previous = std::wstring(buffer, size / sizeof(wchar_t)).c_str();
    replaced_.emplace_back(key, previous);
    write_default(key, value);
  }
  static void write_default(HKEY key, const std::wstring& value) {
    RegSetValueExW(key, nullptr, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                   static_cast<DWORD>((value.size() + 1) * sizeof(wchar_t)));
  }
  std::string record_file_ = fresh_folder() + "opened.txt";
  std::vector<std::pair<HKEY, std::optional<std::wstring>>> replaced_;
};

TEST_F(TaskRoad, DoubleClickOpensTheFinishedFileAndTheFolderButtonItsFolder) {
  ShellRecorder shell;
  add_download_task(once(http_url("tiny.bin")), folder_, "小.qsopen");
  ASSERT_TRUE(serve_until([] { return task_list->at(1).state == TASK_FINISHED; }));
  click_row(0);
  EXPECT_FALSE(enabled(units::START_BUTTON));
  EXPECT_FALSE(enabled(units::PAUSE_BUTTON));
  ASSERT_TRUE(enabled(units::FOLDER_BUTTON));
  click_row(0, true);
  EXPECT_EQ(shell.opened(), folder_ + "小.qsopen");
  press(units::FOLDER_BUTTON);
  EXPECT_EQ(shell.opened(), folder_);
}

TEST_F(TaskRoad, ARefusedAddressLeavesARowThatOnlyDeleteRemoves) {
  add_download_task("gopher://127.0.0.1/one.mp4", folder_, "refused.mp4");
  serve_messages_for(2200);
  EXPECT_EQ(cell(0, 1), "");
  EXPECT_EQ(cell(0, 3), " ");
  EXPECT_EQ(cell(0, 5), "00:00:00");
  click_row(0);
  press(units::PAUSE_BUTTON);
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  click_row(0, true);  // no size shown: nothing happens
  EXPECT_EQ(task_list->at(1).state, TASK_DOWNLOADING);
  press(units::DELETE_BUTTON);
  EXPECT_EQ(task_list->count(), 0);
  EXPECT_EQ(list_item_count(list()), 0);
}

TEST_F(TaskRoad, TheListWithTasksInEachState) {
  add_download_task(once(http_url("one.mp4")), folder_, "已完成 - 歌手.mp4");
  add_download_task(once(http_url("four.mp4", "rate=300000")), folder_, "已暂停 - 歌手.mp4");
  add_download_task(once(http_url("four.mp4", "rate=400000")), folder_, "下载中 - 歌手.mp4");
  add_download_task("gopher://127.0.0.1/x", folder_, "地址被拒绝.mp4");
  ASSERT_TRUE(serve_until([] { return task_list->at(1).state == TASK_FINISHED && progress_shown(1); }));
  click_row(1);
  press(units::PAUSE_BUTTON);
  ASSERT_EQ(task_list->at(2).state, TASK_PAUSED);
  ASSERT_TRUE(serve_until([] { return cell(2, 5) == "00:00:03"; }));
  click_row(2);
  RedrawWindow(main_hwnd(), nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  serve_messages_for(300);
  program_driver::save_screenshot(program_driver::screenshot_path());
  EXPECT_EQ(list_get_state_image(list(), 0), ROW_IMAGE_FINISHED);
  EXPECT_EQ(list_get_state_image(list(), 1), ROW_IMAGE_PAUSED);
  EXPECT_EQ(list_get_state_image(list(), 2), ROW_IMAGE_ACTIVE);
  EXPECT_TRUE(same_file(folder_ + "已完成 - 歌手.mp4", "one.mp4"));
}

// The exit routine, as it runs when the message loop returns with transfers running.
TEST_F(TaskRoad, TheExitRoutineStopsRunningTransfersAndLaterEventsFindNoList) {
  add_download_task(once(http_url("four.mp4", "rate=400000")), folder_, "a.mp4");
  add_download_task(once(http_url("four.mp4", "rate=400000")), folder_, "b.mp4", 0, 5);
  ASSERT_TRUE(serve_until([] { return progress_shown(0) && progress_shown(1); }));
  free_globals();
  EXPECT_EQ(task_list, nullptr);
  const ByteBuffer a = read_file(folder_ + "a.mp4.tmp"), b = read_file(folder_ + "b.mp4.tmp");
  serve_messages_for(1500);  // the stopped tasks' last events arrive and find nothing
  EXPECT_EQ(read_file(folder_ + "a.mp4.tmp"), a);
  EXPECT_EQ(read_file(folder_ + "b.mp4.tmp"), b);
  EXPECT_FALSE(file_exists(folder_ + "a.mp4"));
  // The window outlives the exit routine here; its rows go as a person deletes them.
  init_globals();
  while (list_item_count(list()) > 0) {
    const int rows = list_item_count(list());
    click_row(0);
    press(units::DELETE_BUTTON);
    ASSERT_LT(list_item_count(list()), rows);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == CLOSE_WHILE_DOWNLOADING) {
    int count = 0;
    wchar_t** arguments = CommandLineToArgvW(GetCommandLineW(), &count);
    return close_while_downloading(to_gbk(arguments[2]) + "\\");
  }
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}
