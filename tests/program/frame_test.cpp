// The program's frame as a person meets it: the settings file, the usage prompt, the main
// window and its closing, each test with the real executable in a fresh program folder.
#include <gtest/gtest.h>

#include "resources/builtin_texts.h"
#include "resources/service_addresses.h"
#include "tests/program/driver/program_driver.h"
#include "tests/program/driver/web_page_recorder.h"

using namespace program_driver;

namespace {

const std::string SETTINGS_FILE = "配置项.ini";
const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";

// The prompt's answer has been handled once the main window is enabled again.
Window answer_prompt(const ProgramUnderTest& app, int answer) {
  app.wait_for_message_box(PROMPT_CAPTION).press(answer);
  const Window main_window = app.wait_for_window(MAIN_CAPTION);
  EXPECT_TRUE(wait_until([&] { return main_window.enabled(); }, 5s));
  return main_window;
}

std::vector<std::string> crlf_lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos; start = end + 2)
    lines.push_back(text.substr(start, end - start));
  if (start != text.size()) lines.push_back("(unterminated) " + text.substr(start));
  return lines;
}

bool starts_with(const std::string& text, const std::string& prefix) { return text.rfind(prefix, 0) == 0; }

}  // namespace

TEST(ProgramStart, WritesTheDefaultSettingsFileBeforeTheUsagePrompt) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  ASSERT_FALSE(folder.has_file(SETTINGS_FILE));
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  app.wait_for_message_box(PROMPT_CAPTION);
  const std::string settings = folder.file_bytes(SETTINGS_FILE);
  EXPECT_EQ(settings, std::string(DEFAULT_SETTINGS_TEXT));
  // The form the file must have, whatever the built-in samples say.
  const std::vector<std::string> lines = crlf_lines(settings);
  ASSERT_EQ(lines.size(), 6u) << settings;
  EXPECT_EQ(lines[0], "[下载设置]");
  EXPECT_EQ(lines[1], "下载检测=1");
  EXPECT_TRUE(starts_with(lines[2], "歌曲名称=") && lines[2].ends_with(".mp4")) << lines[2];
  EXPECT_TRUE(starts_with(lines[3], "下载地址=http://") && lines[3].find(".flv?") != std::string::npos) << lines[3];
  EXPECT_EQ(lines[4], "源地址=" + std::string(VIDEO_PAGE_URL_PREFIX));
  EXPECT_TRUE(starts_with(lines[5], "下载目录=C:\\") && lines[5].ends_with("\\")) << lines[5];
  save_screenshot(screenshot_path());
}

// However odd the existing file, the program leaves every byte of it as it was.
TEST(ProgramStart, LeavesAnExistingSettingsFileUntouched) {
  const std::string files[] = {"", "[其他]\r\n下载检测=2", "\x81"};
  for (const std::string& existing : files) {
    const ProgramFolder folder = ProgramFolder::for_current_test();
    folder.put_file(SETTINGS_FILE, existing);
    const ProgramUnderTest app = ProgramUnderTest::start(folder);
    const Window main_window = answer_prompt(app, IDNO);
    save_screenshot(screenshot_path(std::to_string(&existing - files)));
    main_window.close();
    EXPECT_EQ(app.wait_for_exit(), std::optional<DWORD>(0));
    EXPECT_EQ(folder.file_bytes(SETTINGS_FILE), existing) << "existing file of " << existing.size() << " bytes";
  }
}

TEST(ProgramStart, UsagePromptShowsTheUsageTextWithYesAndNoKeptOnTop) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const MessageBoxWindow prompt = app.wait_for_message_box(PROMPT_CAPTION);
  EXPECT_EQ(prompt.message(), std::string(USAGE_TEXT));
  // Eight lines, each ended by CR LF, with the service's home site and a video page.
  EXPECT_EQ(crlf_lines(prompt.message()), (std::vector<std::string>{
      "晴声网视频解析使用说明：",
      "",
      "1.浏览器打开晴声网网址：http://www.qingsheng.example/",
      "",
      "2.点击喜欢的视频浏览器地址栏有这样链http://v.qingsheng.example/video/3128665 ",
      "3.把网址最后面的数字“3128665” 复制到软件进行相关的解析下载事宜",
      "",
      "4.关于自动探测解析解释：复制曲目ID后会自动解析 配置里可以选择开关",
  }));
  EXPECT_EQ(prompt.buttons(), (std::vector<int>{IDYES, IDNO}));
  EXPECT_TRUE(prompt.topmost());
  // No owner window, and the main window, shown beneath it, cannot be used meanwhile.
  EXPECT_EQ(GetWindow(prompt.handle(), GW_OWNER), nullptr);
  const auto main_window = app.find_window(MAIN_CAPTION);
  ASSERT_TRUE(main_window.has_value()) << "the main window is created before the prompt";
  EXPECT_TRUE(main_window->visible());
  EXPECT_FALSE(main_window->enabled());
  save_screenshot(screenshot_path());
}

// Yes opens the service's music-video home page through the shell; No opens nothing. The
// Yes case also proves that the recorder sees what the program opens.
TEST(ProgramStart, UsagePromptOpensTheHomePageOnlyOnYes) {
  {
    const ProgramFolder folder = ProgramFolder::for_current_test();
    const WebPageRecorder browser(folder.file_path("opened.txt"));
    const ProgramUnderTest app = ProgramUnderTest::start(folder);
    answer_prompt(app, IDYES);
    save_screenshot(screenshot_path("yes"));
    // The shell starts the browser in a process of its own: give it time to appear.
    ASSERT_TRUE(wait_until([&] { return browser.opened_address().has_value(); }, 5s));
    EXPECT_EQ(browser.opened_address(), std::optional<std::string>(SERVICE_HOME_URL));
  }
  {
    const ProgramFolder folder = ProgramFolder::for_current_test();
    const WebPageRecorder browser(folder.file_path("opened.txt"));
    const ProgramUnderTest app = ProgramUnderTest::start(folder);
    const Window main_window = answer_prompt(app, IDNO);
    save_screenshot(screenshot_path("no"));
    // Once the program has ended it can open nothing more; a browser it had started
    // would still have as long to appear as in the Yes case.
    main_window.close();
    ASSERT_EQ(app.wait_for_exit(), std::optional<DWORD>(0));
    EXPECT_FALSE(wait_until([&] { return browser.opened_address().has_value(); }, 5s))
        << "opened " << browser.opened_address().value_or("");
  }
}

TEST(MainWindow, ShowsItsCaptionAndEveryUnitAfterThePrompt) {
  // Texts are read through the wide API in a prefix whose ANSI code page is not GBK's.
  ASSERT_NE(GetACP(), 936u);
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt(app, IDNO);
  EXPECT_EQ(window.text(), MAIN_CAPTION);
  // Once the prompt is answered, the main window is the one a person types into.
  EXPECT_TRUE(wait_until([&] { return GetForegroundWindow() == window.handle(); }, 2s));

  // 445 x 230, centred on the 1024 x 768 desktop; fixed frame with a minimise box only.
  EXPECT_EQ(window.size().cx, 445);
  EXPECT_EQ(window.size().cy, 230);
  EXPECT_NEAR(window.position().x, (GetSystemMetrics(SM_CXSCREEN) - 445) / 2, 1);
  EXPECT_NEAR(window.position().y, (GetSystemMetrics(SM_CYSCREEN) - 230) / 2, 1);
  const LONG style = GetWindowLongW(window.handle(), GWL_STYLE);
  EXPECT_TRUE(style & WS_SYSMENU);
  EXPECT_TRUE(style & WS_MINIMIZEBOX);
  EXPECT_FALSE(style & WS_MAXIMIZEBOX);
  EXPECT_FALSE(style & WS_THICKFRAME);
  EXPECT_FALSE(window.topmost());

  struct Unit { const char* name; const char* class_name; POINT at; SIZE size; const char* text; bool enabled; };
  const Unit units[] = {
      {"按钮1", "Button", {360, 16}, {64, 24}, "立即解析", true},
      {"透明标签1", "QingshengTransLabel", {224, 8}, {64, 40}, "歌曲ID：", true},
      {"编辑框1", "Edit", {288, 16}, {64, 24}, "3107734", true},
      {"图形按钮_配置", "Button", {174, 1}, {41, 48}, "", true},
      {"图形按钮_目录", "Button", {133, 1}, {41, 48}, "", false},
      {"图形按钮_删除", "Button", {92, 1}, {41, 48}, "", false},
      {"图形按钮_暂停", "Button", {51, 1}, {41, 48}, "", false},
      {"图形按钮_开始", "Button", {10, 1}, {41, 48}, "", false},
      {"超级列表框1", "SysListView32", {0, 50}, {440, 150}, "", true},
      {"标签1", "Static", {-8, 0}, {464, 50}, "", true},
  };
  for (const Unit& unit : units) {
    SCOPED_TRACE(unit.name);
    const Window control = window.control({.class_name = unit.class_name, .position = unit.at});
    EXPECT_EQ(control.text(), unit.text);
    EXPECT_EQ(control.size().cx, unit.size.cx);
    EXPECT_EQ(control.size().cy, unit.size.cy);
    EXPECT_EQ(control.enabled(), unit.enabled);
    EXPECT_TRUE(control.visible());
  }
  EXPECT_EQ(GetMenu(window.handle()), nullptr) << "the menu's top-level item is hidden: no menu bar";

  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  EXPECT_EQ(list.column_headers(),
            (std::vector<std::string>{"文件名", "大小", "进度", "速度", "剩余时间", "已用时间"}));
  EXPECT_EQ(list.row_count(), 0);
  EXPECT_EQ(list.selected_row(), -1);
  save_screenshot(screenshot_path());
}

// The close button ends the process at once with exit code 0.
TEST(MainWindow, ClosingItEndsTheProgramWithExitCodeZero) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = answer_prompt(app, IDNO);
  save_screenshot(screenshot_path());
  window.close();
  EXPECT_EQ(app.wait_for_exit(5s), std::optional<DWORD>(0));
}
