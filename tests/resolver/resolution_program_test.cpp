// Video resolution as a person meets it: an ID copied or typed, the question, the quality
// messages, the parse-settings window and the new-download window that opens filled in.
// The real program runs in a fresh folder; its built-in API host reaches the fake service
// through the harness's private network.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/files.h"
#include "resources/main_window_design.h"
#include "resources/service_addresses.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";
const std::string NEW_DOWNLOAD_CAPTION = "新建下载";
const std::string SETTINGS_CAPTION = "解析设置";
const std::string QUESTION = "检测到已经复制曲目ID是否立即解析？";
const std::string INFO_CAPTION = "信息：";
const std::string BEST_IS_HD = "当前歌曲最高画质为高清！";
const std::string ONLY_SMOOTH = "当前歌曲只有流畅版本！";
const std::string WRONG_ID = "请确认输入的视频ID是否正确！";
const std::string FILES = "http://hc.qingsheng.example/files/one.mp4?q=";
const std::string FULL_TITLE = "晴空下的约定";
const std::string FULL_FILE_NAME = "晴空下的约定 - 青岚乐团.mp4";

// The program, started with a settings file whose save folder lies inside its own folder,
// past the usage prompt.
struct Program {
  ProgramFolder folder;
  ProgramUnderTest app;
  Window main;

  static Program start() {
    ProgramFolder folder = ProgramFolder::for_current_test();
    folder.put_file("配置项.ini", "[下载设置]\r\n下载检测=1\r\n下载目录=" + folder.file_path("下载") + "\\\r\n");
    ProgramUnderTest app = ProgramUnderTest::start(folder);
    app.wait_for_message_box(PROMPT_CAPTION).press_no();
    const Window main = app.wait_for_window(MAIN_CAPTION);
    EXPECT_TRUE(wait_until([&] { return main.enabled(); }, 5s));
    Program program{std::move(folder), std::move(app), main};
    EXPECT_TRUE(wait_until([&] { return program.watch_interval() == 300; }, 5s)) << "the watch starts at 300 ms";
    return program;
  }

  // The clipboard watch's period, 0 while it is stopped.
  int watch_interval() const { return main.timer_interval(main_window_units::CLIPBOARD_TIMER); }
  // The watch goes on at 100 ms once an answer or a hand-off has been dealt with.
  void expect_watch_at_100() const {
    EXPECT_TRUE(wait_until([&] { return watch_interval() == 100; }, 3s)) << "the watch runs at " << watch_interval();
  }

  Window config_button() const { return main.control({.class_name = "Button", .position = POINT{174, 1}}); }
  Window id_edit() const { return main.control({.class_name = "Edit"}); }
  Window parse_button() const { return main.control({.text = "立即解析"}); }

  void type_id(const std::string& id) const {
    SetWindowTextW(id_edit().handle(), L"");
    id_edit().type(id);
  }

  // The new-download window, opened by the hand-off, with its address and file name.
  struct Handed {
    std::string url, file_name;
  };
  std::optional<Handed> handed_on(Duration timeout = 3s) const {
    std::optional<Window> window;
    if (!wait_until([&] { return (window = app.find_window(NEW_DOWNLOAD_CAPTION)).has_value(); }, timeout))
      return std::nullopt;
    const Window url = window->control({.class_name = "Edit", .position = POINT{70, 10}});
    const Window name = window->control({.class_name = "Edit", .position = POINT{70, 45}});
    // The poll fills the address first and the name right after, inside one tick.
    EXPECT_TRUE(wait_until([&] { return url.text() != "http://" && name.text() != "index.html"; }, 1s))
        << "the window opened but was not filled in";
    return Handed{url.text(), name.text()};
  }

  void close_new_download_window() const {
    if (const auto window = app.find_window(NEW_DOWNLOAD_CAPTION)) {
      window->control({.text = "取消下载"}).click();
      EXPECT_TRUE(wait_until([&] { return !app.find_window(NEW_DOWNLOAD_CAPTION); }, 3s));
    }
  }

  // Opens the parse-settings window with the settings button.
  Window open_settings() const {
    config_button().click();
    return app.wait_for_window(SETTINGS_CAPTION, 5s);
  }

  std::string setting(const std::string& key) const {
    const std::string ini = folder.file_bytes("配置项.ini");
    const std::size_t at = ini.find("\r\n" + key + "=");
    if (at == std::string::npos) return "(missing)";
    const std::size_t start = at + 3 + key.size();
    return ini.substr(start, ini.find("\r\n", start) - start);
  }
};

// Esc as a person presses it, on the window in front.
void press_escape(const Window& window) {
  SetForegroundWindow(window.handle());
  EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == window.handle(); }, 2s)) << "it never came to the front";
  keybd_event(VK_ESCAPE, 0, 0, 0);
  keybd_event(VK_ESCAPE, 0, KEYEVENTF_KEYUP, 0);
}

bool checked(const Window& button) { return SendMessageW(button.handle(), BM_GETCHECK, 0, 0) == BST_CHECKED; }

// Chooses a quality ("超清", "高清", "流畅") in the parse-settings window and closes it with Esc.
void choose_quality(const Program& program, const std::string& quality) {
  const Window settings = program.open_settings();
  settings.control({.text = quality}).click();
  EXPECT_TRUE(wait_until([&] { return checked(settings.control({.text = quality})); }, 2s));
  press_escape(settings);
  EXPECT_TRUE(wait_until([&] { return !program.app.find_window(SETTINGS_CAPTION); }, 3s)) << "Esc closes it";
}

// Waits for the watch's question with this caption and answers it.
void answer_question(const Program& program, const std::string& caption, int answer,
                     const std::string& screenshot = "") {
  const MessageBoxWindow question = program.app.wait_for_message_box(caption, 20s);
  EXPECT_EQ(question.message(), QUESTION);
  EXPECT_EQ(question.buttons(), (std::vector<int>{IDYES, IDNO}));
  EXPECT_TRUE(question.topmost());
  EXPECT_EQ(clipboard_text(), "") << "the watch empties the clipboard before it asks";
  EXPECT_EQ(program.watch_interval(), 0) << "no tick of the watch may come while it asks";
  if (!screenshot.empty()) save_screenshot(screenshot_path(screenshot));
  question.press(answer);
  EXPECT_TRUE(wait_until([&] { return !question.exists(); }, 3s));
}

void copy_and_answer(const Program& program, const std::string& id, const std::string& caption, int answer,
                     const std::string& screenshot = "") {
  put_on_clipboard(id);
  answer_question(program, caption, answer, screenshot);
}

// A question of the watch on screen, whatever its title.
bool asking(const Program& program) {
  for (const Window& window : program.app.windows())
    if (window.text().rfind("歌曲：", 0) == 0) return true;
  return false;
}

// The OK message that follows, if any, pressed away.
std::optional<std::string> message_after(const Program& program, const std::string& screenshot = "",
                                         Duration timeout = 2s) {
  std::optional<Window> box;
  if (!wait_until([&] { return (box = program.app.find_window(INFO_CAPTION)).has_value(); }, timeout))
    return std::nullopt;
  const MessageBoxWindow message(box->handle());
  const std::string text = message.message();
  EXPECT_EQ(message.buttons(), std::vector<int>{IDOK});
  if (!screenshot.empty()) save_screenshot(screenshot_path(screenshot));
  message.press_ok();
  EXPECT_TRUE(wait_until([&] { return !message.exists(); }, 3s)) << "\"" << text << "\" stayed after OK";
  return text;
}

}  // namespace

// The main road: a copied ID becomes a finished file identical to the service's.
TEST(CopiedId, BecomesAFinishedDownload) {
  const Program program = Program::start();
  copy_and_answer(program, "3107734", "歌曲：" + FULL_TITLE, IDYES, "question");
  EXPECT_EQ(message_after(program, "", 500ms), std::nullopt) << "超清 is there: no message";
  program.expect_watch_at_100();
  const auto handed = program.handed_on(3s);
  ASSERT_TRUE(handed) << "the new-download window opens within about a second";
  EXPECT_EQ(handed->url, FILES + "super");
  EXPECT_EQ(handed->file_name, FULL_FILE_NAME);
  EXPECT_EQ(program.setting("源地址"), std::string(VIDEO_PAGE_URL_PREFIX) + "3107734");
  EXPECT_EQ(clipboard_text(), "");
  save_screenshot(screenshot_path("new_download"));

  program.app.wait_for_window(NEW_DOWNLOAD_CAPTION).control({.text = "立即下载"}).click();
  const ListView list = program.app.list_view(program.main.control({.class_name = "SysListView32"}));
  EXPECT_TRUE(wait_until([&] { return list.row_count() == 1 && list.cell(0, 2) == "100%"; }, 60s))
      << "row: " << (list.row_count() ? list.cell(0, 0) + " " + list.cell(0, 2) : "none");
  EXPECT_EQ(list.cell(0, 0), FULL_FILE_NAME);
  const std::string saved = "下载\\" + FULL_FILE_NAME;
  ASSERT_TRUE(wait_until([&] { return program.folder.has_file(saved); }, 5s));
  const ByteBuffer served = read_file(path_from_environment("QS_FILES_DIR") + "\\one.mp4");
  ASSERT_FALSE(served.empty());
  const std::string got = program.folder.file_bytes(saved);
  EXPECT_TRUE(got == std::string(served.begin(), served.end())) << got.size() << " bytes of " << served.size();
  save_screenshot(screenshot_path("finished"));
}

// Every row of the watch's choice after Yes, with the quality set in the parse-settings
// window, in one run of the program: the watch goes on at 100 ms after each.
TEST(CopiedId, PicksTheAddressByQualityWithItsFallbacks) {
  struct Row {
    const char* id;
    const char* title;
    const char* quality;
    std::optional<std::string> message;
    std::optional<std::string> url;  // nothing: nothing is handed on
    const char* shot;
  };
  const Row rows[] = {
      {"3107734", "晴空下的约定", "超清", std::nullopt, FILES + "super", ""},
      {"3107734", "晴空下的约定", "高清", std::nullopt, FILES + "hd", ""},
      {"3107734", "晴空下的约定", "流畅", std::nullopt, FILES + "smooth", ""},
      {"3100002", "没有超清", "流畅", BEST_IS_HD, FILES + "hd", "best_is_hd"},
      {"3100003", "只有流畅", "超清", ONLY_SMOOTH, FILES + "smooth", "only_smooth"},
      {"3100004", "无地址", "超清", WRONG_ID, std::nullopt, "wrong_id"},
      // 超清 there, the 高清 chosen missing: the best address goes, without a message.
      {"3100005", "缺高清", "高清", std::nullopt, FILES + "super", ""},
  };
  const Program program = Program::start();
  for (const Row& row : rows) {
    SCOPED_TRACE(std::string(row.id) + " with " + row.quality);
    program.close_new_download_window();
    choose_quality(program, row.quality);
    copy_and_answer(program, row.id, "歌曲：" + std::string(row.title), IDYES);
    EXPECT_EQ(message_after(program, row.shot, row.message ? 5s : 500ms), row.message);
    program.expect_watch_at_100();
    const auto handed = program.handed_on(row.url ? 3s : 1500ms);
    EXPECT_EQ(handed.has_value(), row.url.has_value());
    if (handed && row.url) {
      EXPECT_EQ(handed->url, *row.url);
    }
    EXPECT_EQ(clipboard_text(), "");
  }
}

// Which clipboard texts the watch takes: exactly seven bytes, whatever they are. Others stay
// on the clipboard untouched; after No nothing is handed on and the watch goes on.
TEST(CopiedId, OnlySevenByteTextsAreTakenAndNoHandsNothingOn) {
  const Program program = Program::start();
  for (const std::string text : {"310773", "31077345", "晴声乐团"}) {
    put_on_clipboard(text);
    Sleep(1000);  // more than three ticks of the watch at 300 ms
    EXPECT_EQ(clipboard_text(), text) << text.size() << " bytes";
    EXPECT_FALSE(asking(program)) << text.size() << " bytes";
  }
  copy_and_answer(program, "3107734", "歌曲：" + FULL_TITLE, IDNO);
  program.expect_watch_at_100();
  EXPECT_FALSE(program.handed_on(1500ms)) << "No hands nothing on";
  EXPECT_EQ(clipboard_text(), "");
  // Seven letters, and three double-byte characters with one single-byte one, are taken
  // too; the service knows no such video, so Yes tells of a wrong ID.
  for (const std::string text : {"abcdefg", "晴声网1"}) {
    copy_and_answer(program, text, "歌曲：", IDYES);
    EXPECT_EQ(message_after(program, "", 5s), WRONG_ID);
    program.expect_watch_at_100();
    EXPECT_EQ(clipboard_text(), "");
  }
}

TEST(ParseSettingsWindow, ShowsAndChangesTheChoiceAndSwitchesTheWatch) {
  const Program program = Program::start();
  Window settings = program.open_settings();
  // Its design: 251 x 104, a close button only, every unit where the design puts it.
  EXPECT_EQ(settings.size().cx, 251);
  EXPECT_EQ(settings.size().cy, 104);
  EXPECT_NEAR(settings.position().x, (GetSystemMetrics(SM_CXSCREEN) - 251) / 2, 1) << "centred";
  EXPECT_NEAR(settings.position().y, (GetSystemMetrics(SM_CYSCREEN) - 104) / 2, 1) << "centred";
  const LONG style = GetWindowLongW(settings.handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_FALSE(style & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_THICKFRAME));
  EXPECT_FALSE(settings.topmost());
  EXPECT_FALSE(program.main.enabled()) << "modal";
  struct Unit { const char* text; POINT at; SIZE size; bool checked_at_start; };
  const Unit units[] = {
      {"超清", {64, 16}, {48, 16}, true},
      {"高清", {128, 16}, {56, 16}, false},
      {"流畅", {192, 16}, {48, 16}, false},
      {"自动探测剪切板", {64, 48}, {112, 24}, true},
  };
  for (const Unit& u : units) {
    SCOPED_TRACE(u.text);
    const Window control = settings.control({.text = u.text});
    EXPECT_EQ(control.position(settings.handle()).x, u.at.x);
    EXPECT_EQ(control.position(settings.handle()).y, u.at.y);
    EXPECT_EQ(control.size().cx, u.size.cx);
    EXPECT_EQ(control.size().cy, u.size.cy);
    EXPECT_EQ(checked(control), u.checked_at_start);
  }
  EXPECT_EQ(settings.control({.position = POINT{8, 14}}).text(), "流畅度：");
  save_screenshot(screenshot_path("opened"));

  settings.control({.text = "流畅"}).click();
  settings.control({.text = "自动探测剪切板"}).click();
  EXPECT_TRUE(wait_until([&] { return !checked(settings.control({.text = "自动探测剪切板"})); }, 2s));
  // The watch is off at once, while the window is still open.
  put_on_clipboard("3107734");
  Sleep(1000);
  EXPECT_EQ(clipboard_text(), "3107734");
  EXPECT_FALSE(asking(program));
  save_screenshot(screenshot_path("changed"));
  press_escape(settings);
  ASSERT_TRUE(wait_until([&] { return !program.app.find_window(SETTINGS_CAPTION); }, 3s));

  settings = program.open_settings();
  EXPECT_FALSE(checked(settings.control({.text = "超清"})));
  EXPECT_FALSE(checked(settings.control({.text = "高清"})));
  EXPECT_TRUE(checked(settings.control({.text = "流畅"})));
  EXPECT_FALSE(checked(settings.control({.text = "自动探测剪切板"})));
  // Switched on again, the watch takes the ID still on the clipboard.
  settings.control({.text = "自动探测剪切板"}).click();
  settings.close();
  answer_question(program, "歌曲：" + FULL_TITLE, IDYES);
  program.expect_watch_at_100();
  const auto handed = program.handed_on();
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->url, FILES + "smooth");
}

// The parse button takes the best quality present, whatever was chosen, and hands on
// without a question; it empties the clipboard and sets the watch to 100 ms only after a
// hand-off (the first case finds the watch still at its 300 ms of the start).
TEST(ParseButton, HandsOnTheBestQualityPresent) {
  struct Case {
    const char* id;
    std::optional<std::string> message;
    std::optional<std::string> url;
    int watch_after;
  };
  const Case cases[] = {
      {"3100004", WRONG_ID, std::nullopt, 300},
      {"3107734", std::nullopt, FILES + "super", 100},  // with 流畅 chosen
      {"3100002", BEST_IS_HD, FILES + "hd", 100},
      {"3100003", ONLY_SMOOTH, FILES + "smooth", 100},
      {"3100404", WRONG_ID, std::nullopt, 100},  // 404 with an HTML page
      {"3100000", WRONG_ID, std::nullopt, 100},  // empty reply
      {"3100999", WRONG_ID, std::nullopt, 100},  // reply cut halfway
  };
  const Program program = Program::start();
  choose_quality(program, "流畅");
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    program.close_new_download_window();
    put_on_clipboard("abc");  // too short for the watch
    program.type_id(c.id);
    program.parse_button().click();
    EXPECT_EQ(message_after(program, "", c.message ? 5s : 1s), c.message);
    const auto handed = program.handed_on(c.url ? 3s : 1500ms);
    EXPECT_EQ(handed.has_value(), c.url.has_value());
    if (handed && c.url) {
      EXPECT_EQ(handed->url, *c.url);
    }
    EXPECT_EQ(clipboard_text(), c.url ? "" : "abc");
    EXPECT_EQ(program.watch_interval(), c.watch_after);
  }
  // An empty box: nothing at all.
  program.close_new_download_window();
  program.type_id("");
  program.parse_button().click();
  EXPECT_EQ(message_after(program, "", 1500ms), std::nullopt);
  EXPECT_FALSE(program.handed_on(1500ms));
  EXPECT_EQ(clipboard_text(), "abc");
}

// A title that would be a line, a key and a section of the settings file, and script
// text, arrives as one line of data; the file keeps its one section and its flag.
TEST(ParseButton, HandsOnAStrangeTitleAsOneLineOfData) {
  const Program program = Program::start();
  program.type_id("3100006");
  program.parse_button().click();
  const auto handed = program.handed_on(5s);
  ASSERT_TRUE(handed);
  EXPECT_EQ(handed->url, FILES + "super");
  EXPECT_EQ(handed->file_name.find_first_of("\r\n"), std::string::npos) << handed->file_name;
  EXPECT_NE(handed->file_name.find("下载检测=2\");da=null;//' - 歌手'+己.mp4"), std::string::npos) << handed->file_name;
  const std::string ini = program.folder.file_bytes("配置项.ini");
  std::size_t sections = 0;
  for (std::size_t at = 0; (at = ini.find("\r\n[", at)) != std::string::npos; ++at) ++sections;
  EXPECT_EQ(sections, 0u) << ini;  // only the first line opens a section
  EXPECT_EQ(program.setting("下载检测"), "1") << ini;
}

// Run with nothing listening on the API host's port: the question still comes, captioned
// "歌曲：" alone, and Yes tells of a wrong ID.
TEST(NoListener, ACopiedIdEndsWithTheWrongIdMessage) {
  ASSERT_EQ(path_from_environment("QS_API_LISTENING"), "0") << "run with --no-listener";
  const Program program = Program::start();
  copy_and_answer(program, "3107734", "歌曲：", IDYES, "question");
  EXPECT_EQ(message_after(program, "wrong_id", 5s), WRONG_ID);
  EXPECT_FALSE(program.handed_on(1500ms));
}
