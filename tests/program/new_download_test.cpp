// The new-download window as a person meets it in the real program: opened by a pending
// hand-off in the settings file, its folder choice, and downloads started from it against
// the fake service (its address and files come from run_with_service.py).
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "platform/ini.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

const std::string SETTINGS_FILE = "配置项.ini";
const std::string SECTION = "下载设置";
const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";
const std::string WINDOW_CAPTION = "新建下载";
const std::string QUESTION_CAPTION = "文件已存在";
const std::string QUESTION = "存在同名文件，是否重新下载？";
const std::string FAILURE_CAPTION = "覆盖失败";
const std::string FAILURE = "覆盖同名文件失败，请检查！";

std::string environment(const char* name) {
  const char* value = std::getenv(name);
  if (!value) throw DriverError(std::string("the fake service is not running: ") + name + " is not set");
  return value;
}

std::string service_url(const std::string& file) {
  return "http://127.0.0.1:" + environment("QS_HTTP_PORT") + "/files/" + file;
}

std::string served_file(const std::string& name) {
  const ByteBuffer bytes = read_file(path_from_environment("QS_FILES_DIR") + "\\" + name);
  return std::string(bytes.begin(), bytes.end());
}

struct HandOff {
  std::string file_name;
  std::string url;
  std::optional<std::string> download_dir = std::nullopt;
};

std::string settings_text(const HandOff& handoff) {
  std::string text = "[下载设置]\r\n下载检测=2\r\n歌曲名称=" + handoff.file_name + "\r\n下载地址=" + handoff.url + "\r\n";
  if (handoff.download_dir) text += "下载目录=" + *handoff.download_dir + "\r\n";
  return text;
}

std::string setting(const ProgramFolder& folder, const std::string& key) {
  return read_ini_text(folder.file_path(SETTINGS_FILE), SECTION, key);
}

// "下载目录" as the file holds it, nothing when the key is not there: a press that stores
// "" must be told from no press at all.
std::optional<std::string> stored_folder(const ProgramFolder& folder) {
  const std::string ini = "\r\n" + folder.file_bytes(SETTINGS_FILE);
  const std::string key = "\r\n下载目录=";
  const std::size_t at = ini.find(key);
  if (at == std::string::npos) return std::nullopt;
  const std::size_t start = at + key.size();
  return ini.substr(start, ini.find("\r\n", start) - start);
}

// The file name as the hand-off shows it: the settings file drops the blanks around a
// value; the box keeps everything else as it was handed off.
std::string shown_name(const std::string& handed) {
  const std::size_t first = handed.find_first_not_of(" \t");
  if (first == std::string::npos) return "";
  return handed.substr(first, handed.find_last_not_of(" \t") - first + 1);
}

// The units by their place in the design.
Window url_box(const Window& w) { return w.control({.class_name = "Edit", .position = POINT{70, 10}}); }
Window name_box(const Window& w) { return w.control({.class_name = "Edit", .position = POINT{70, 45}}); }
Window save_path_box(const Window& w) { return w.control({.class_name = "ComboBox", .position = POINT{70, 80}}); }
Window disk_space_label(const Window& w) { return w.control({.class_name = "Static", .position = POINT{552, 172}}); }
Window status_label(const Window& w) { return w.control({.class_name = "Static", .position = POINT{418, 310}}); }
Window button(const Window& w, const std::string& text) { return w.control({.text = text, .class_name = "Button"}); }

// The program started with a pending hand-off, its usage prompt answered No, and the
// new-download window that the hand-off opened and filled with its address and name.
struct Session {
  ProgramUnderTest app;
  Window main_window;
  Window window;
  std::chrono::milliseconds opened_after;  // from the prompt's answer to the window
};

Session start_with_handoff(const ProgramFolder& folder, const HandOff& handoff) {
  folder.put_file(SETTINGS_FILE, settings_text(handoff));
  ProgramUnderTest app = ProgramUnderTest::start(folder);
  app.wait_for_message_box(PROMPT_CAPTION).press_no();
  const auto answered = std::chrono::steady_clock::now();
  const Window main_window = app.wait_for_window(MAIN_CAPTION);
  const Window window = app.wait_for_window(WINDOW_CAPTION);
  const auto opened_after =
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - answered);
  // The window shows the design's "http://" and "index.html" until the hand-off's writes.
  if (!wait_until([&] {
        return url_box(window).text() == handoff.url && name_box(window).text() == shown_name(handoff.file_name);
      }, 5s))
    throw DriverError("the hand-off did not fill the window: \"" + url_box(window).text() + "\", \"" +
                      name_box(window).text() + "\"");
  return Session{std::move(app), main_window, window, opened_after};
}

int task_rows(const Session& s) {
  return s.app.list_view(s.main_window.control({.class_name = "SysListView32"})).row_count();
}

// Presses "立即下载" and waits until the press has stored the save folder, its last step,
// which the file must not hold before it.
void press_download_expecting_stored(const Session& s, const ProgramFolder& folder, const std::string& stored) {
  ASSERT_NE(stored_folder(folder), std::optional(stored)) << "the press would leave no trace";
  button(s.window, "立即下载").click();
  EXPECT_TRUE(wait_until([&] { return stored_folder(folder) == stored; }, 10s))
      << "stored \"" << stored_folder(folder).value_or("(nothing)") << "\"";
}

// Nothing more shows up for a while: no second message box, the window stays.
void expect_no_box_for_a_while(const Session& s) {
  Sleep(1500);
  EXPECT_FALSE(s.app.find_window(QUESTION_CAPTION).has_value());
  EXPECT_FALSE(s.app.find_window(FAILURE_CAPTION).has_value());
}

// Presses "更改" and waits for the shell's folder dialog with the window's prompt.
std::optional<Window> open_folder_dialog(const Session& s) {
  button(s.window, "更改").click();
  std::optional<Window> dialog;
  wait_until([&] {
    for (const Window& w : s.app.windows())
      if (w.class_name() == "#32770" && !w.find_controls({.text = "保存文件"}).empty()) dialog = w;
    return dialog.has_value();
  }, 10s);
  return dialog;
}

// How an item's text shows on the screen: pixels of the tree's own background, and
// pixels nearer its text colour than its background (the glyphs are smoothed, so a thin
// stroke may nowhere be the text colour itself).
struct ItemPixels {
  int background = 0;
  int text = 0;
};

int distance(COLORREF a, COLORREF b) {
  const int r = GetRValue(a) - GetRValue(b), g = GetGValue(a) - GetGValue(b), b_ = GetBValue(a) - GetBValue(b);
  return r * r + g * g + b_ * b_;
}

ItemPixels item_pixels(const TreeView& tree, const TreeItemOnScreen& item) {
  const COLORREF text = tree.text_colour(), background = tree.background_colour();
  RECT area = item.text_area;
  MapWindowPoints(tree.handle(), nullptr, reinterpret_cast<POINT*>(&area), 2);
  ItemPixels seen;
  for (const COLORREF colour : screen_colours(area)) {
    seen.background += colour == background;
    seen.text += distance(colour, text) < distance(colour, background);
  }
  return seen;
}

bool finished_download(const std::string& path, const std::string& expected) {
  if (file_exists(path + ".tmp")) return false;
  const ByteBuffer bytes = read_file(path);
  return std::string(bytes.begin(), bytes.end()) == expected;
}

}  // namespace

TEST(NewDownloadWindow, PendingHandOffOpensTheWindowFromItsDesignAboutASecondAfterStart) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  Session s = start_with_handoff(folder, {"歌曲 - 歌手.mp4", service_url("one.mp4")});
  std::printf("new-download window opened %lld ms after the usage prompt was answered\n",
              static_cast<long long>(s.opened_after.count()));
  EXPECT_GE(s.opened_after.count(), 500) << "opened by the poll's first tick, not at once";
  EXPECT_EQ(setting(folder, "下载检测"), "1");

  // The address and the name in their boxes are what start_with_handoff waited for.
  EXPECT_EQ(save_path_box(s.window).text(), folder.path() + "\\") << "no 下载目录: the program folder";
  EXPECT_EQ(status_label(s.window).text(), "");
  EXPECT_EQ(disk_space_label(s.window).text(), "");

  // 380 x 172, centred, fixed frame with a minimise box only, not on top, and the main
  // window still usable.
  EXPECT_EQ(s.window.size().cx, 380);
  EXPECT_EQ(s.window.size().cy, 172);
  EXPECT_NEAR(s.window.position().x, (GetSystemMetrics(SM_CXSCREEN) - 380) / 2, 1);
  EXPECT_NEAR(s.window.position().y, (GetSystemMetrics(SM_CYSCREEN) - 172) / 2, 1);
  const LONG style = GetWindowLongW(s.window.handle(), GWL_STYLE);
  EXPECT_TRUE((style & WS_SYSMENU) && (style & WS_MINIMIZEBOX));
  EXPECT_FALSE(style & (WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(s.window.topmost());
  EXPECT_TRUE(s.main_window.enabled());

  struct Unit { const char* name; const char* class_name; POINT at; SIZE size; const char* text; bool enabled; };
  const Unit units[] = {
      {"按钮1", "Button", {80, 110}, {96, 24}, "立即下载", true},
      {"按钮_更改目录", "Button", {300, 78}, {65, 24}, "更改", true},
      {"按钮_取消", "Button", {223, 110}, {97, 24}, "取消下载", true},
      {"标签3", "Static", {5, 80}, {55, 20}, "存储路径：", true},
      {"标签2", "Static", {5, 45}, {55, 20}, "文件名称：", true},
      {"标签1", "Static", {5, 10}, {55, 20}, "下载地址：", true},
      {"编辑框_文件名称", "Edit", {70, 45}, {295, 20}, "歌曲 - 歌手.mp4", true},
      {"编辑框_下载地址", "Edit", {70, 10}, {295, 20}, nullptr, false},
      {"组合框_储存路径", "ComboBox", {70, 80}, {220, 0}, nullptr, false},
      {"标签_磁盘空间", "Static", {552, 172}, {380, 30}, "", true},
      {"标签_错误提示", "Static", {418, 310}, {180, 24}, "", true},
  };
  for (const Unit& unit : units) {
    SCOPED_TRACE(unit.name);
    const Window control = s.window.control({.class_name = unit.class_name, .position = unit.at});
    if (unit.text) {
      EXPECT_EQ(control.text(), unit.text);
    }
    EXPECT_EQ(control.size().cx, unit.size.cx);
    if (unit.size.cy) {
      EXPECT_EQ(control.size().cy, unit.size.cy);
    }
    EXPECT_EQ(control.enabled(), unit.enabled);
  }
  // The two labels of the checks lie wholly outside the client area.
  const SIZE client = s.window.client_size();
  EXPECT_GE(disk_space_label(s.window).position(s.window.handle()).x, client.cx);
  EXPECT_GE(status_label(s.window).position(s.window.handle()).x, client.cx);
  save_screenshot(screenshot_path());

  // At most one instance: a second hand-off refills this window.
  folder.put_file(SETTINGS_FILE, settings_text({"第二.mp4", service_url("tiny.bin")}));
  EXPECT_TRUE(wait_until([&] { return name_box(s.window).text() == "第二.mp4"; }, 5s));
  EXPECT_EQ(url_box(s.window).text(), service_url("tiny.bin"));
  int windows = 0;
  for (const Window& w : s.app.windows()) windows += w.text() == WINDOW_CAPTION;
  EXPECT_EQ(windows, 1);
}

// A stored folder is shown exactly as stored; a title with "=" and "[x]" arrives whole
// (start_with_handoff waits for it in the name box).
TEST(NewDownloadWindow, ShowsTheStoredFolderAndAWholeTitle) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const std::string title = "歌曲=名 [x] - 歌手 [下载设置].mp4";
  Session s = start_with_handoff(folder, {title, service_url("one.mp4"), "D:\\下载\\视频"});
  EXPECT_EQ(save_path_box(s.window).text(), "D:\\下载\\视频");
  EXPECT_EQ(status_label(s.window).text(), "");
  EXPECT_EQ(setting(folder, "下载目录"), "D:\\下载\\视频") << "the flag's write changed no other key";
}

// Two hand-offs within one poll: only the second video is handed on; the save folder
// of the open window stays.
TEST(NewDownloadWindow, TwoHandOffsWithinASecondShowTheSecond) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  Session s = start_with_handoff(folder, {"first.mp4", service_url("one.mp4"), folder.path() + "\\"});
  folder.put_file(SETTINGS_FILE, settings_text({"second-a.mp4", service_url("a.mp4"), "C:\\"}));
  folder.put_file(SETTINGS_FILE, settings_text({"second-b.mp4", service_url("b.mp4"), "C:\\"}));
  bool saw_first_of_the_two = false;
  EXPECT_TRUE(wait_until([&] {
    saw_first_of_the_two |= name_box(s.window).text() == "second-a.mp4";
    return name_box(s.window).text() == "second-b.mp4";
  }, 5s));
  EXPECT_FALSE(saw_first_of_the_two);
  EXPECT_EQ(url_box(s.window).text(), service_url("b.mp4"));
  EXPECT_EQ(save_path_box(s.window).text(), folder.path() + "\\");
}

TEST(NewDownloadWindow, FolderDialogAnsweredWithADriveRootAnotherFolderAndCancel) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  // Its last character, 乗, has "\\" as its second byte: the path still gets its own "\\".
  const std::string chosen = "C:\\晴声下载\x81\x5C";
  create_directory(chosen);
  ASSERT_TRUE(file_exists(chosen));
  Session s = start_with_handoff(folder, {"one.mp4", service_url("one.mp4")});

  struct Answer { std::vector<std::string> tree_path; std::string box; bool sizes; const char* shot; };
  const Answer answers[] = {
      {{"", "My Computer", "(C:)"}, "C:\\", true, "root"},
      {{"", "My Computer", "(C:)", "晴声下载\x81\x5C"}, chosen + "\\", true, "folder"},
      {{}, "", true, "cancel"},  // the disk-space text of the last choice stays
  };
  for (const Answer& answer : answers) {
    SCOPED_TRACE(answer.shot);
    const std::optional<Window> dialog = open_folder_dialog(s);
    ASSERT_TRUE(dialog.has_value());
    EXPECT_EQ(GetWindow(dialog->handle(), GW_OWNER), s.window.handle()) << "owned by the active window";
    EXPECT_FALSE(s.window.enabled());
    EXPECT_FALSE(s.main_window.enabled());
    const TreeView tree = s.app.tree_view(dialog->control({.class_name = "SysTreeView32"}));
    if (!answer.tree_path.empty()) tree.select_path(answer.tree_path);
    Sleep(500);  // the dialog repaints the opened tree in its own loop
    save_screenshot(screenshot_path(answer.shot));
    button(*dialog, answer.tree_path.empty() ? "Cancel" : "OK").click();
    EXPECT_TRUE(wait_until([&] { return !dialog->exists() && s.window.enabled(); }, 5s));
    EXPECT_EQ(save_path_box(s.window).text(), answer.box);
    EXPECT_TRUE(disk_space_label(s.window).text().starts_with("磁盘总空间：")) << disk_space_label(s.window).text();
    EXPECT_TRUE(s.main_window.enabled());
  }
  // After the cancel the folder is empty: a press stores "" and starts nothing.
  press_download_expecting_stored(s, folder, "");
  expect_no_box_for_a_while(s);
  EXPECT_TRUE(s.window.exists());
  EXPECT_EQ(task_rows(s), 0);
}

// Under the built-in skin the folder tree is readable: each item in view that is not
// selected shows its text in the tree's text colour on the tree's background.
TEST(NewDownloadWindow, FolderDialogTreeShowsItsItemsUnderTheSkin) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  Session s = start_with_handoff(folder, {"one.mp4", service_url("one.mp4")});
  const std::optional<Window> dialog = open_folder_dialog(s);
  ASSERT_TRUE(dialog.has_value());
  const TreeView tree = s.app.tree_view(dialog->control({.class_name = "SysTreeView32"}));
  tree.select_path({"", "My Computer", "(C:)"});
  Sleep(500);  // the dialog repaints the opened tree in its own loop
  save_screenshot(screenshot_path());
  ASSERT_GT(distance(tree.text_colour(), tree.background_colour()), 100 * 100) << "text and background differ";

  int checked = 0;
  for (const TreeItemOnScreen& item : tree.visible_items()) {
    if (item.selected || item.text.empty()) continue;
    SCOPED_TRACE(item.text);
    const ItemPixels seen = item_pixels(tree, item);
    EXPECT_GT(seen.background, 0) << "the tree's background behind the text";
    EXPECT_GT(seen.text, 0) << "strokes of the text";  // "/" shows only a few
    ++checked;
  }
  EXPECT_GE(checked, 2) << "the desktop and My Computer at least";
  button(*dialog, "Cancel").click();
  EXPECT_TRUE(wait_until([&] { return !dialog->exists() && s.window.enabled(); }, 5s));
}

TEST(NewDownloadWindow, DownloadIntoTwoMissingLevelsFinishesByteIdentical) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const std::string save_dir = folder.path() + "\\下载\\视频";
  // The name's spaces at its ends, half- and full-width, do not become part of the file's.
  Session s = start_with_handoff(folder, {" 晴声 - 视频.mp4\xA1\xA1", service_url("one.mp4"), save_dir});
  ASSERT_FALSE(file_exists(folder.path() + "\\下载"));
  press_download_expecting_stored(s, folder, save_dir + "\\");
  EXPECT_TRUE(wait_until([&] { return !s.window.exists(); }, 5s)) << "the window closes after a start";
  ASSERT_EQ(task_rows(s), 1);
  const ListView list = s.app.list_view(s.main_window.control({.class_name = "SysListView32"}));
  EXPECT_EQ(list.cell(0, 0), "晴声 - 视频.mp4");
  const std::string target = save_dir + "\\晴声 - 视频.mp4";
  EXPECT_TRUE(wait_until([&] { return finished_download(target, served_file("one.mp4")); }, 60s));
  EXPECT_TRUE(wait_until([&] { return list.cell(0, 2) == "100%"; }, 10s)) << list.cell(0, 2);
  save_screenshot(screenshot_path());
}

// Each answer leaves the files as it says; only an answer that leaves neither file starts.
TEST(NewDownloadWindow, OverwriteQuestionsAnsweredYesYesYesNoAndNo) {
  struct Case { const char* name; bool target, temporary; std::vector<int> answers; bool target_after, temporary_after, starts; };
  const Case cases[] = {
      {"yes-yes", true, true, {IDYES, IDYES}, false, false, true},
      {"yes-no", true, true, {IDYES, IDNO}, false, true, false},
      {"no", true, true, {IDNO}, true, true, false},
      {"tmp-yes", false, true, {IDYES}, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProgramFolder folder = ProgramFolder::for_current_test();
    const std::string target = folder.path() + "\\one.mp4";
    if (c.target) write_file(target, "old target");
    if (c.temporary) write_file(target + ".tmp", "old part");
    Session s = start_with_handoff(folder, {"one.mp4", service_url("one.mp4"), folder.path() + "\\"});
    button(s.window, "立即下载").click();
    for (std::size_t i = 0; i < c.answers.size(); ++i) {
      const MessageBoxWindow question = s.app.wait_for_message_box(QUESTION_CAPTION);
      EXPECT_EQ(question.message(), QUESTION);
      EXPECT_EQ(question.buttons(), (std::vector<int>{IDYES, IDNO}));
      EXPECT_FALSE(question.topmost());
      EXPECT_FALSE(s.window.enabled());
      save_screenshot(screenshot_path(std::string(c.name) + "-" + std::to_string(i + 1)));
      question.press(c.answers[i]);
      EXPECT_TRUE(wait_until([&] { return !question.exists(); }, 5s));
    }
    EXPECT_TRUE(wait_until([&] { return setting(folder, "下载目录") == folder.path() + "\\"; }, 10s));
    if (c.starts) {
      EXPECT_TRUE(wait_until([&] { return !s.window.exists(); }, 5s));
      EXPECT_EQ(task_rows(s), 1);
      EXPECT_TRUE(wait_until([&] { return finished_download(target, served_file("one.mp4")); }, 60s));
    } else {
      expect_no_box_for_a_while(s);
      EXPECT_TRUE(s.window.exists());
      EXPECT_EQ(task_rows(s), 0);
      EXPECT_EQ(file_exists(target), c.target_after);
      EXPECT_EQ(file_exists(target + ".tmp"), c.temporary_after);
      if (c.target_after) {
        EXPECT_EQ(to_text(read_file(target)), "old target");
      }
      if (c.temporary_after) {
        EXPECT_EQ(to_text(read_file(target + ".tmp")), "old part");
      }
    }
  }
}

// A folder of the target's name cannot be removed as a file: one failure message, and
// nothing starts.
TEST(NewDownloadWindow, TargetThatCannotBeRemovedShowsTheFailureOnceAndStartsNothing) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const std::string target = folder.path() + "\\one.mp4";
  create_directory(target);
  Session s = start_with_handoff(folder, {"one.mp4", service_url("one.mp4"), folder.path() + "\\"});
  button(s.window, "立即下载").click();
  s.app.wait_for_message_box(QUESTION_CAPTION).press_yes();
  const MessageBoxWindow failure = s.app.wait_for_message_box(FAILURE_CAPTION);
  EXPECT_EQ(failure.message(), FAILURE);
  EXPECT_EQ(failure.buttons(), (std::vector<int>{IDOK}));
  EXPECT_FALSE(failure.topmost());
  save_screenshot(screenshot_path());
  failure.press_ok();
  EXPECT_TRUE(wait_until([&] { return setting(folder, "下载目录") == folder.path() + "\\"; }, 10s));
  expect_no_box_for_a_while(s);
  EXPECT_TRUE(s.window.exists());
  EXPECT_EQ(task_rows(s), 0);
  EXPECT_TRUE(file_exists(target));
}

TEST(NewDownloadWindow, RefusedNameStartsNothingAndStillStoresTheFolder) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  Session s = start_with_handoff(folder, {"a|b.mp4", service_url("one.mp4")});
  EXPECT_EQ(status_label(s.window).text(), "非法文件名称！");
  press_download_expecting_stored(s, folder, folder.path() + "\\");
  expect_no_box_for_a_while(s);
  EXPECT_TRUE(s.window.exists());
  EXPECT_EQ(task_rows(s), 0);
  EXPECT_EQ(name_box(s.window).text(), "a|b.mp4");
}

// Cancel and the close box change nothing: the stored folder, the disk and the task list.
TEST(NewDownloadWindow, CancelAndTheCloseBoxLeaveEverythingAsItWas) {
  for (const bool close_box : {false, true}) {
    SCOPED_TRACE(close_box ? "close box" : "cancel");
    const ProgramFolder folder = ProgramFolder::for_current_test();
    const std::string save_dir = folder.path() + "\\missing";
    Session s = start_with_handoff(folder, {"one.mp4", service_url("one.mp4"), save_dir});
    const std::string settings_before = folder.file_bytes(SETTINGS_FILE);
    if (close_box) s.window.close();
    else button(s.window, "取消下载").click();
    EXPECT_TRUE(wait_until([&] { return !s.window.exists(); }, 5s));
    Sleep(1500);  // a poll or two later
    EXPECT_EQ(folder.file_bytes(SETTINGS_FILE), settings_before);
    EXPECT_FALSE(file_exists(save_dir));
    EXPECT_EQ(task_rows(s), 0);
    EXPECT_TRUE(s.app.running());
    EXPECT_TRUE(s.main_window.enabled());
  }
}
