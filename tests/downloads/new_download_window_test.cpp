// The new-download window's checks and its hand-off on the real window, loaded in this
// process with its real bindings; the captions of its two hidden labels are the checks'
// only results, so the tests read those.
#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "downloads/download_tasks.h"
#include "downloads/new_download_window.h"
#include "downloads/size_time_texts.h"
#include "platform/disk_space.h"
#include "platform/files.h"
#include "platform/folders.h"
#include "platform/ini.h"
#include "platform/runtime.h"
#include "platform/text.h"
#include "platform/window_toolkit.h"
#include "resolver/handoff.h"
#include "resolver/settings_file.h"
#include "resources/main_window_design.h"
#include "resources/new_download_window_design.h"
#include "resources/service_addresses.h"
#include "tests/downloads/fake_engine.h"

// The hand-off's timer belongs to main_window, which these tests do not load.
std::span<const Binding> main_window_bindings() { return {}; }

namespace {

namespace units = new_download_window_units;

// Looks the unit up anew on each call, so a test that closes and reopens the window keeps no
// reference from before.
UnitRef part(const char* name) { return unit(new_download_window, name); }
std::string caption(const char* name) { return unit_text(part(name)); }

void serve_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

// Makes a folder under the temp directory and returns it without a trailing backslash. The process
// id keeps parallel runs apart, the counter keeps calls within one run apart.
std::string fresh_folder() {
  static std::atomic<int> counter{0};
  wchar_t temp[MAX_PATH];
  GetTempPathW(MAX_PATH, temp);
  const std::string folder =
      to_gbk(temp) + "qs-newdl-" + std::to_string(GetCurrentProcessId()) + "-" + std::to_string(++counter);
  create_directory(folder);
  return folder;
}

// A drive letter that names no drive of this machine.
std::string missing_drive() {
  // Bit 0 of the mask is A:, so Z: is bit 25. The search goes down from Z and stops at D; the
  // result is the letter and colon alone, or empty when D to Z are all taken.
  const DWORD drives = GetLogicalDrives();
  for (int letter = 'Z'; letter >= 'D'; --letter)
    if (!(drives & (1u << (letter - 'A')))) return std::string(1, static_cast<char>(letter)) + ":";
  return "";
}

// Answers the message boxes of this thread from inside their own loop, where the main
// window's timers run too: for each box, the step given for it runs first (as a timer's
// handler would), then the box gets Yes, or OK when it has no Yes.
struct BoxAnswers {
  std::function<void(int box_number)> meanwhile;
  std::vector<std::string> captions;  // of each box answered, in order
};
BoxAnswers* box_answers = nullptr;

BOOL CALLBACK note_if_box(HWND window, LPARAM found) {
  wchar_t class_name[8] = {};
  if (!IsWindowVisible(window) || !GetClassNameW(window, class_name, 8) || std::wstring(class_name) != L"#32770")
    return TRUE;
  *reinterpret_cast<HWND*>(found) = window;
  return FALSE;
}

void CALLBACK answer_open_box(HWND, UINT, UINT_PTR, DWORD) {
  HWND box = nullptr;
  EnumThreadWindows(GetCurrentThreadId(), note_if_box, reinterpret_cast<LPARAM>(&box));
  // A box answered already may still be going; a mark on it tells it from the next one.
  if (!box || !box_answers || GetPropW(box, L"answered")) return;
  SetPropW(box, L"answered", reinterpret_cast<HANDLE>(1));
  wchar_t caption[64] = {};
  GetWindowTextW(box, caption, 64);
  box_answers->captions.push_back(to_gbk(caption));
  if (box_answers->meanwhile) box_answers->meanwhile(static_cast<int>(box_answers->captions.size()));
  PostMessageW(box, WM_COMMAND, GetDlgItem(box, IDYES) ? IDYES : IDOK, 0);
}

// Presses "立即下载" and answers every box it shows; gives the boxes' captions.
std::vector<std::string> press_download(std::function<void(int box_number)> meanwhile = {}) {
  BoxAnswers answers{std::move(meanwhile), {}};
  box_answers = &answers;
  const UINT_PTR timer = SetTimer(nullptr, 0, 20, answer_open_box);
  on_download_button_click();
  KillTimer(nullptr, timer);
  box_answers = nullptr;
  return answers.captions;
}

class NewDownloadWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    delete_file(settings_ini());
    fixed_drives = new std::vector<std::string>{"C:"};
    task_list = new TaskList();
    fake_engine::reset();
  }
  void TearDown() override {
    close_window(new_download_window);
    for (int i = 0; i < 100 && is_window_loaded(new_download_window); ++i) {
      serve_messages();
      Sleep(5);
    }
    delete task_list;
    task_list = nullptr;
    delete fixed_drives;
    fixed_drives = nullptr;
    delete_file(settings_ini());
  }
  static void open() { ASSERT_TRUE(load_window(new_download_window, false)); }
};

// Finds a direct child by the exact place of its top-left corner in the window's client area,
// wherever the window stands on the screen. Returns the first match in z-order, or null when
// nothing stands there.
HWND control_at(int left, int top) {
  const auto window = reinterpret_cast<HWND>(window_handle_of(new_download_window));
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    RECT rect;
    GetWindowRect(child, &rect);
    POINT corner{rect.left, rect.top};
    ScreenToClient(window, &corner);
    if (corner.x == left && corner.y == top) return child;
  }
  return nullptr;
}

// What the design gives the units beyond texts and places: the labels' fonts and colours
// as the window paints them, and the hand cursor of the two buttons that have it.
TEST_F(NewDownloadWindow, UnitsHaveTheFontsColoursAndCursorsOfTheDesign) {
  open();
  const auto window = reinterpret_cast<HWND>(window_handle_of(new_download_window));
  struct Look { const char* name; POINT at; COLORREF text; std::optional<COLORREF> back; bool bold_song; };
  const Look looks[] = {
      {"标签_磁盘空间", {552, 172}, RGB(0, 0, 0), RGB(192, 192, 192), true},
      {"标签_错误提示", {418, 310}, RGB(255, 0, 0), GetSysColor(COLOR_BTNFACE), true},
      {"标签1", {5, 10}, RGB(0, 0, 0), RGB(255, 255, 255), false},
      {"标签3", {5, 80}, RGB(0, 0, 0), RGB(255, 255, 255), false},
  };
  // A memory device context takes the place of the label's own: the answer to WM_CTLCOLORSTATIC
  // leaves the colours in it, and the test reads them back without any painting.
  HDC dc = CreateCompatibleDC(nullptr);
  for (const Look& look : looks) {
    SCOPED_TRACE(look.name);
    HWND label = control_at(look.at.x, look.at.y);
    ASSERT_NE(label, nullptr);
    SendMessageW(window, WM_CTLCOLORSTATIC, reinterpret_cast<WPARAM>(dc), reinterpret_cast<LPARAM>(label));
    EXPECT_EQ(GetTextColor(dc), look.text);
    EXPECT_EQ(GetBkColor(dc), *look.back);
    LOGFONTW font{};
    GetObjectW(reinterpret_cast<HFONT>(SendMessageW(label, WM_GETFONT, 0, 0)), sizeof font, &font);
    // A negative lfHeight is a character height, here 13 pixels, and weight 700 is bold. The four
    // properties together form one answer: a row with false passes as soon as one of them differs.
    EXPECT_EQ(font.lfFaceName == std::wstring(L"\u5b8b\u4f53") && font.lfHeight == -13 && font.lfWeight == 700 &&
                  font.lfCharSet == GB2312_CHARSET,
              look.bold_song);
  }
  DeleteDC(dc);
  struct Cursor { POINT at; bool hand; };
  for (const Cursor& c : {Cursor{{300, 78}, true}, Cursor{{223, 110}, true}, Cursor{{80, 110}, false}}) {
    HWND button = control_at(c.at.x, c.at.y);
    ASSERT_NE(button, nullptr);
    // Resetting to the arrow keeps a hand set by the button before from passing as this button's.
    SetCursor(LoadCursorW(nullptr, IDC_ARROW));
    SendMessageW(button, WM_SETCURSOR, reinterpret_cast<WPARAM>(button), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
    EXPECT_EQ(GetCursor() == LoadCursorW(nullptr, IDC_HAND), c.hand) << c.at.x << "," << c.at.y;
  }
}

TEST_F(NewDownloadWindow, AddressCheckAcceptsOnlyTheThreeSchemesAsWritten) {
  open();
  struct Case { std::string url; int32_t result; std::string message; };
  const Case cases[] = {
      {"", 0, "请输入URL地址！"},
      {"http://", 1, ""},
      {"https://", 1, ""},
      {"ftp://", 1, ""},
      {"http://127.0.0.1:8080/files/one.mp4", 1, ""},
      {"ftp://host/dir/file.bin", 1, ""},
      {"HTTP://host/a.mp4", 0, "错误URL地址！"},
      {"Https://host/a.mp4", 0, "错误URL地址！"},
      {"FTP://host/a.mp4", 0, "错误URL地址！"},
      {"http:/host/a.mp4", 0, "错误URL地址！"},
      {"ftp:/host", 0, "错误URL地址！"},
      {"file:///C:/a.mp4", 0, "错误URL地址！"},
      {" http://host/a.mp4", 0, "错误URL地址！"},
  };
  for (const Case& c : cases) {
    std::string url = c.url, name = "unchanged";
    // The old text proves that an accepted address empties the label and does not merely leave it
    // alone.
    set_unit_text(part(units::STATUS_LABEL), "stale");
    EXPECT_EQ(validate_download_input(CHECK_URL, url, name, part(units::STATUS_LABEL)), c.result) << c.url;
    EXPECT_EQ(caption(units::STATUS_LABEL), c.message) << c.url;
    EXPECT_EQ(url, c.url);
    EXPECT_EQ(name, "unchanged");
  }
}

// The name is searched by character: a two-byte character whose second byte is "\" or "|"
// is a letter of the name, not a forbidden character.
TEST_F(NewDownloadWindow, FileNameCheckRefusesForbiddenCharactersAndTrimsBothSpaces) {
  open();
  set_unit_text(part(units::URL_EDIT), "http://host/video.mp4");
  struct Case { std::string name; int32_t result; std::string message; std::string handed_back; };
  std::vector<Case> cases = {
      {"歌曲 - 歌手.mp4", 1, "", "歌曲 - 歌手.mp4"},
      {"  a.mp4 ", 1, "", "a.mp4"},
      {"\xA1\xA1" "a.mp4\xA1\xA1 ", 1, "", "a.mp4"},
      {" a b ", 1, "", "a b"},
      {"\x81\x5C.mp4", 1, "", "\x81\x5C.mp4"},  // 乗: second byte "\"
      {"\x81\x7C.mp4", 1, "", "\x81\x7C.mp4"},  // second byte "|"
      {"", 0, "请输入文件名称！", ""},
      {"   ", 0, "请输入文件名称！", ""},
      {"\xA1\xA1\xA1\xA1", 0, "请输入文件名称！", ""},
      {" \xA1\xA1 ", 0, "请输入文件名称！", ""},
      {">", 0, "非法文件名称！", ">"},
      {"|", 0, "非法文件名称！", "|"},
  };
  for (char forbidden : std::string("/\\:*?\"<>|"))
    cases.push_back({"a" + std::string(1, forbidden) + "b.mp4", 0, "非法文件名称！",
                     "a" + std::string(1, forbidden) + "b.mp4"});
  // Control characters (a title's "\t", say) are no more a name's than those nine; the
  // trim leaves them at the ends, where they are refused too.
  for (char control = 1; control < 32; ++control)
    cases.push_back({"a" + std::string(1, control) + "b.mp4", 0, "非法文件名称！",
                     "a" + std::string(1, control) + "b.mp4"});
  cases.push_back({" a.mp4\t", 0, "非法文件名称！", "a.mp4\t"});
  for (const Case& c : cases) {
    std::string url = "ignored", name = c.name;
    set_unit_text(part(units::STATUS_LABEL), "stale");
    const std::string shown = ::testing::PrintToString(c.name);
    EXPECT_EQ(validate_download_input(CHECK_FILE_NAME, url, name, part(units::STATUS_LABEL)), c.result) << shown;
    EXPECT_EQ(caption(units::STATUS_LABEL), c.message) << shown;
    EXPECT_EQ(name, c.handed_back) << shown;
    EXPECT_EQ(url, "ignored");
  }
}

// The name check ends with the address in the box, not the one it was given.
TEST_F(NewDownloadWindow, ValidNameWithARefusedAddressInTheBoxKeepsTheAddressMessage) {
  open();
  set_unit_text(part(units::URL_EDIT), "HTTP://host/a.mp4");
  std::string url = "http://host/a.mp4", name = "a.mp4";
  EXPECT_EQ(validate_download_input(CHECK_FILE_NAME, url, name, part(units::STATUS_LABEL)), 0);
  EXPECT_EQ(caption(units::STATUS_LABEL), "错误URL地址！");
}

// The form check ignores the texts it is given and reads what earlier checks left in the captions.
// The status must be empty and the disk caption must not be the refusal; an empty disk caption and
// the prompt for a path both pass.
TEST_F(NewDownloadWindow, FormCheckReadsTheTwoHiddenCaptions) {
  open();
  struct Case { std::string disk_space; std::string status; int32_t result; };
  const Case cases[] = {
      {"", "", 1},
      {"输入路径！", "", 1},
      {disk_space_text(1024, 512), "", 1},
      {"非法路径！", "", 0},
      {"", "非法文件名称！", 0},
      {"", "错误URL地址！", 0},
      {disk_space_text(1024, 512), "请输入文件名称！", 0},
  };
  for (const Case& c : cases) {
    set_unit_text(part(units::DISK_SPACE_LABEL), c.disk_space);
    set_unit_text(part(units::STATUS_LABEL), c.status);
    std::string url, name;
    EXPECT_EQ(validate_download_input(CHECK_FORM, url, name, UnitRef{}), c.result) << c.disk_space << c.status;
    EXPECT_EQ(caption(units::DISK_SPACE_LABEL), c.disk_space);
    EXPECT_EQ(caption(units::STATUS_LABEL), c.status);
  }
  std::string url = "http://a", name = "a";
  for (int32_t kind : {0, 4, -1}) EXPECT_EQ(validate_download_input(kind, url, name, part(units::STATUS_LABEL)), 0);
}

TEST_F(NewDownloadWindow, DiskSpaceTextForEveryKindOfPath) {
  open();
  // Free space can change while the test runs, so rows with sizes are compared only up to where
  // its figure starts. The total comes in kilobytes and is turned into bytes for the formatter.
  const std::string sizes = "磁盘总空间：" + format_byte_size(static_cast<double>(disk_total_kb("C:")) * 1024);
  // A failed query gives -1, which would format the same on both sides and let the rows match
  // without a real size.
  ASSERT_GT(disk_total_kb("C:"), 0);
  const std::string missing = missing_drive();
  ASSERT_FALSE(missing.empty());
  struct Case { std::string path; bool shows_sizes; std::string text; };
  // A path is a drive letter, a colon, then nothing or a backslash and the rest. "C:a" has a known
  // drive but the wrong third character; "C:\a:b" fails on its second colon. A lower-case letter
  // matches the "C:" of the drive list.
  std::vector<Case> cases = {
      {"", false, "输入路径！"},
      {"C", false, "非法路径！"},
      {"C:", true, ""},
      {"C:\\", true, ""},
      {"c:\\", true, ""},
      {"C:\\Windows\\下载\\", true, ""},
      {"C:\\\x81\x5C\\", true, ""},        // a character whose second byte is "\"
      {"C:\\a\x81\x7C" "b\\", true, ""},   // ... or "|"
      {missing + "\\", false, "非法路径！"},  // not a fixed drive
      {"C;", false, "非法路径！"},
      {"C:a", false, "非法路径！"},
      {"C:/a", false, "非法路径！"},
      {"C:\\a:b", false, "非法路径！"},
      {"C:\\a\\C:\\", false, "非法路径！"},
  };
  // Seven characters here against nine for a name: the backslash separates folders, and the colon
  // has its own rows above.
  for (char forbidden : std::string("/*?\"<>|")) cases.push_back({"C:\\a" + std::string(1, forbidden), false, "非法路径！"});
  for (const Case& c : cases) {
    set_unit_text(part(units::DISK_SPACE_LABEL), "stale");
    show_disk_space(c.path, part(units::DISK_SPACE_LABEL));
    const std::string shown = caption(units::DISK_SPACE_LABEL);
    if (c.shows_sizes) {
      EXPECT_TRUE(shown.starts_with(sizes + "        剩余空间：")) << c.path << " -> " << shown;
    } else {
      EXPECT_EQ(shown, c.text) << c.path;
    }
  }
}

// Without any fixed drive the drive step says nothing; the path rules still hold.
TEST_F(NewDownloadWindow, DiskSpaceWithNoFixedDriveTestsOnlyThePathRules) {
  open();
  fixed_drives->clear();
  struct Case { std::string path; std::string text; };
  // "stale" left in the label means that nothing was written, neither sizes nor a refusal.
  for (const Case& c : {Case{"C:\\", "stale"}, Case{"C:", "stale"}, Case{"C:a", "非法路径！"}, Case{"C:\\a|", "非法路径！"}}) {
    set_unit_text(part(units::DISK_SPACE_LABEL), "stale");
    show_disk_space(c.path, part(units::DISK_SPACE_LABEL));
    EXPECT_EQ(caption(units::DISK_SPACE_LABEL), c.text) << c.path;
  }
}

// Sizes come from 64-bit kilobyte counts: drives of 2 TiB and more, whose kilobytes do
// not fit 32 bits, still read right; a failed query reads as -1 kilobyte.
TEST(DiskSpace, TextHoldsBothSizesEightSpacesApartForAnyDriveSize) {
  struct Case { int64_t total_kb, free_kb; std::string text; };
  // A count of 2 << 30 kilobytes is 2147483648, one more than a signed 32-bit number holds, and
  // shows as 2048.0GB. The last row adds 1024 * 1024 kilobytes, which is 1 GB, and gives 2049.0GB.
  // A free size above the total is formatted like any other.
  const Case cases[] = {
      {1, 0, "磁盘总空间：1KB        剩余空间：0B"},
      {-1, -1, "磁盘总空间：-1024B        剩余空间：-1024B"},
      {1024 * 1024, 512 * 1024, "磁盘总空间：1024.0MB        剩余空间：512.0MB"},
      {int64_t{2} << 30, int64_t{3} << 30, "磁盘总空间：2048.0GB        剩余空间：3072.0GB"},
      {int64_t{16} << 30, (int64_t{2} << 30) + 1024 * 1024, "磁盘总空间：16384.0GB        剩余空间：2049.0GB"},
  };
  for (const Case& c : cases) EXPECT_EQ(disk_space_text(c.total_kb, c.free_kb), c.text);

  const std::string missing = missing_drive();
  ASSERT_FALSE(missing.empty());
  EXPECT_EQ(disk_total_kb(missing), -1);
  EXPECT_EQ(disk_free_kb(missing + "\\a"), -1);
  EXPECT_GT(disk_total_kb("C:\\no such folder"), 0) << "only the drive letter counts";
  EXPECT_LE(disk_free_kb("c:"), disk_total_kb("C:"));
}

TEST(MakeDirectoryPath, MakesEveryMissingLevelAndFailsOnALevelThatIsAFile) {
  const std::string base = fresh_folder();
  struct Case { std::string path; int32_t result; std::vector<std::string> folders_after; };
  write_file(base + "\\file", "x");
  // The rows run in order and share one folder: the third finds a\b already made by the first and
  // still gets 1. A trailing backslash makes no difference; a file at any level gives 0.
  const Case cases[] = {
      {base + "\\a\\b", 1, {base + "\\a", base + "\\a\\b"}},
      {base + "\\c\\d\\e\\", 1, {base + "\\c", base + "\\c\\d", base + "\\c\\d\\e"}},
      {base + "\\a\\b\\", 1, {base + "\\a\\b"}},  // present already
      {base + "\\下载\\\x81\x5C\\x", 1, {base + "\\下载\\\x81\x5C", base + "\\下载\\\x81\x5C\\x"}},
      {base + "\\file\\g", 0, {}},
      {base + "\\file", 0, {}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(make_directory_path(c.path), c.result) << c.path;
    for (const std::string& folder : c.folders_after) EXPECT_TRUE(folder_exists(folder)) << folder;
  }
  EXPECT_FALSE(file_exists(base + "\\file\\g"));
  EXPECT_FALSE(file_exists(base + "\\下载\\\x81")) << "a level was cut inside a character";
  EXPECT_EQ(read_file(base + "\\file"), ByteBuffer{'x'});

  // Short paths: a drive's name or root counts as present without a test.
  struct Short { std::string path; int32_t result; };
  // The result 1 for a missing drive's root therefore does not mean that a folder can be made
  // there.
  for (const Short& s : {Short{"", 0}, Short{"C", 0}, Short{"C:", 1}, Short{"C:\\", 1}, Short{missing_drive() + "\\", 1}})
    EXPECT_EQ(make_directory_path(s.path), s.result) << s.path;
}

// An absent key and an empty one both fall back to the program's folder, but only in the box:
// saved_download_dir stays empty. A stored folder is shown as written, with or without a last
// backslash.
TEST_F(NewDownloadWindow, OpensWithTheProgramFolderOrTheStoredFolderAndIndexHtml) {
  struct Case { std::string stored; bool store; std::string shown; };
  const Case cases[] = {
      {"", false, program_directory() + "\\"},
      {"", true, program_directory() + "\\"},
      {"D:\\下载\\视频", true, "D:\\下载\\视频"},
      {"D:\\下载\\", true, "D:\\下载\\"},
  };
  for (const Case& c : cases) {
    delete_file(settings_ini());
    if (c.store) write_ini_text(settings_ini(), SETTINGS_SECTION, "下载目录", c.stored);
    open();
    EXPECT_EQ(caption(units::SAVE_PATH_COMBO), c.shown);
    EXPECT_EQ(saved_download_dir, c.stored);
    EXPECT_EQ(caption(units::URL_EDIT), "http://");
    EXPECT_EQ(caption(units::FILE_NAME_EDIT), "index.html");
    EXPECT_EQ(caption(units::STATUS_LABEL), "");
    EXPECT_EQ(caption(units::DISK_SPACE_LABEL), "") << "the disk space is shown only after a folder choice";
    // Running the fixture's steps by hand gives every row a newly loaded window. The SetUp of the
    // last round is what the framework's own TearDown then undoes.
    TearDown();
    SetUp();
  }
}

// A write of the address runs its check and, when it passes, names the file after the
// address's last path segment; a refused address leaves the name as it was.
TEST_F(NewDownloadWindow, AddressWriteNamesTheFileAfterItsLastSegment) {
  open();
  struct Case { std::string url; std::string name; std::string status; };
  // The rows share one window and build on each other: the fifth names the file, and the two
  // refused addresses after it must leave that name. An address ending in "/" has an empty last
  // segment and gives index.html. The "?x=1" stays part of the name, which is written to the box
  // and still refused.
  const Case cases[] = {
      {"http://host/a/video.mp4", "video.mp4", ""},
      {"http://host/a/", "index.html", ""},
      {"ftp://", "index.html", ""},
      {"https://host/下载/歌曲.mp4?x=1", "歌曲.mp4?x=1", "非法文件名称！"},
      {"http://host/\x81\x5C" "b.mp4", "\x81\x5C" "b.mp4", ""},
      {"HTTP://host/other.mp4", "\x81\x5C" "b.mp4", "错误URL地址！"},
      {"", "\x81\x5C" "b.mp4", "请输入URL地址！"},
  };
  for (const Case& c : cases) {
    set_unit_text(part(units::URL_EDIT), c.url);
    EXPECT_EQ(caption(units::FILE_NAME_EDIT), c.name) << c.url;
    EXPECT_EQ(caption(units::STATUS_LABEL), c.status) << c.url;
  }
}

TEST_F(NewDownloadWindow, TypedSavePathLosesDoubledBackslashesAndShowsItsSpace) {
  open();
  HWND combo = FindWindowExW(reinterpret_cast<HWND>(window_handle_of(new_download_window)), nullptr, L"ComboBox",
                             nullptr);
  ASSERT_NE(combo, nullptr);
  struct Case { std::string typed; std::string kept; };
  // One pass from the left: three become two. A second byte "\" is no backslash of its own.
  for (const Case& c : {Case{"C:\\\\a\\\\\\b", "C:\\a\\\\b"}, Case{"C:\\\x81\x5C\\x", "C:\\\x81\x5C\\x"},
                        Case{"C:\\\\下载\\\\", "C:\\下载\\"}}) {
    set_unit_text(part(units::SAVE_PATH_COMBO), c.typed);
    on_save_path_combo_edit_changed();
    EXPECT_EQ(caption(units::SAVE_PATH_COMBO), c.kept);
    DWORD start = 0, end = 0;
    SendMessageW(combo, CB_GETEDITSEL, reinterpret_cast<WPARAM>(&start), reinterpret_cast<LPARAM>(&end));
    // The caret counts UTF-16 units, not GBK bytes: the second path has 7 bytes but 6 characters,
    // so the caret must stand at 6.
    EXPECT_EQ(start, to_wide(c.kept).size()) << "caret at the end";
    EXPECT_EQ(end, start);
    EXPECT_TRUE(caption(units::DISK_SPACE_LABEL).starts_with("磁盘总空间：")) << caption(units::DISK_SPACE_LABEL);
  }
}

// A title from the network goes through the settings file: whatever it holds, it arrives
// in the window as one line and adds or changes no key or section of the file.
TEST_F(NewDownloadWindow, HandOffCarriesAHostileTitleAsOneLineAndShowsTheLastVideo) {
  write_ini_text(settings_ini(), SETTINGS_SECTION, "下载目录", "C:\\下载\\");
  // No tick reads this hand-off: the next one overwrites its keys first, since the file holds one
  // video and no queue.
  write_handoff("first.mp4", "http://127.0.0.1/first.mp4", "1");
  const char title[] = "标题\r\n下载目录=D:\\\r\n[其他]\n歌手=[x]\r下载检测=1\0尾.mp4";
  // The length is passed because the title holds a zero byte, at which a plain C string would end;
  // the minus one drops the terminator.
  write_handoff(std::string(title, sizeof title - 1), "http://127.0.0.1/files/one.mp4", "3107734");
  const std::string file = to_text(read_file(settings_ini()));
  // Each CR, LF and zero byte becomes one space, so CR LF leaves two. The "[" and "=" can stay,
  // because in the middle of a line they start no section or key.
  const std::string one_line = "标题  下载目录=D:\\  [其他] 歌手=[x] 下载检测=1 尾.mp4";
  EXPECT_EQ(file, "[下载设置]\r\n下载目录=C:\\下载\\\r\n下载检测=2\r\n歌曲名称=" + one_line +
                      "\r\n下载地址=http://127.0.0.1/files/one.mp4\r\n源地址=" QS_VIDEO_PAGE_URL_PREFIX "3107734\r\n");

  on_handoff_timer_tick();
  // The flag holds what this tick read, while the file is already back to idle, so the next tick
  // does not hand the same video over again.
  EXPECT_EQ(handoff_flag, HANDOFF_PENDING);
  ASSERT_TRUE(is_window_loaded(new_download_window));
  EXPECT_EQ(read_ini_text(settings_ini(), SETTINGS_SECTION, "下载检测"), HANDOFF_IDLE);
  EXPECT_EQ(caption(units::URL_EDIT), "http://127.0.0.1/files/one.mp4");
  EXPECT_EQ(caption(units::FILE_NAME_EDIT), one_line);
  EXPECT_EQ(caption(units::SAVE_PATH_COMBO), "C:\\下载\\");
  EXPECT_EQ(caption(units::STATUS_LABEL), "非法文件名称！") << "its \":\" and \"\\\" are checked like a typed name's";

  // Idle: the next tick changes nothing. A hand-off into the open window rewrites only
  // the address and the name.
  set_unit_text(part(units::FILE_NAME_EDIT), "edited.mp4");
  on_handoff_timer_tick();
  EXPECT_EQ(handoff_flag, HANDOFF_IDLE);
  EXPECT_EQ(caption(units::FILE_NAME_EDIT), "edited.mp4");
  set_unit_text(part(units::SAVE_PATH_COMBO), "C:\\其他\\");
  // Writing this address names the file x.bin by itself, so the handed name survives only if it is
  // written after the address.
  write_handoff("a|b.mp4", "ftp://127.0.0.1/x.bin", "2");
  on_handoff_timer_tick();
  EXPECT_EQ(caption(units::URL_EDIT), "ftp://127.0.0.1/x.bin");
  EXPECT_EQ(caption(units::FILE_NAME_EDIT), "a|b.mp4");
  EXPECT_EQ(caption(units::STATUS_LABEL), "非法文件名称！");
  EXPECT_EQ(caption(units::SAVE_PATH_COMBO), "C:\\其他\\");
}

// A settings file deleted meanwhile comes back with the section and the hand-off's four
// keys only, the flag first.
TEST_F(NewDownloadWindow, HandOffWithoutASettingsFileCreatesItWithItsFourKeys) {
  ASSERT_FALSE(file_exists(settings_ini()));
  on_handoff_timer_tick();
  EXPECT_EQ(handoff_flag, "");
  EXPECT_FALSE(is_window_loaded(new_download_window));
  write_handoff("歌曲 - 歌手.mp4", "http://127.0.0.1/a.mp4", "42");
  EXPECT_EQ(to_text(read_file(settings_ini())),
            "[下载设置]\r\n下载检测=2\r\n歌曲名称=歌曲 - 歌手.mp4\r\n下载地址=http://127.0.0.1/a.mp4\r\n"
            "源地址=" QS_VIDEO_PAGE_URL_PREFIX "42\r\n");
}

// The hand-off may rewrite the address and the name while an overwrite question is open.
// Only inputs that the form check and the questions saw may start a download: the file
// the user agreed to lose is removed, nothing more is asked or removed, and the window
// keeps the new video for the next press, which starts it. Inputs that came back the
// same (the same video handed off again) go on.
TEST_F(NewDownloadWindow, HandOffDuringAnOverwriteQuestionStartsNothingAndKeepsTheNewVideo) {
  struct Case {
    const char* what;
    std::vector<std::string> present;
    const char *handed_name, *handed_url;
    std::vector<std::string> gone, kept;
  };
  const Case cases[] = {
      {"target asked", {"甲.mp4"}, "乙.mp4", "http://127.0.0.1/b.mp4", {"甲.mp4"}, {}},
      {"target asked, both temporary files there",
       {"甲.mp4", "甲.mp4.tmp", "乙.mp4.tmp"}, "乙.mp4", "http://127.0.0.1/b.mp4", {"甲.mp4"}, {"甲.mp4.tmp", "乙.mp4.tmp"}},
      {"temporary file asked", {"甲.mp4.tmp"}, "乙.mp4", "http://127.0.0.1/b.mp4", {"甲.mp4.tmp"}, {}},
      {"only the address handed off anew", {"甲.mp4"}, "甲.mp4", "http://127.0.0.1/b.mp4", {"甲.mp4"}, {}},
      {"the same video again", {"甲.mp4"}, "甲.mp4", "http://127.0.0.1/a.mp4", {"甲.mp4"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const std::string folder = fresh_folder() + "\\";
    for (const std::string& file : c.present) ASSERT_TRUE(write_file(folder + file, "old"));
    open();
    set_unit_text(part(units::URL_EDIT), "http://127.0.0.1/a.mp4");
    set_unit_text(part(units::FILE_NAME_EDIT), "甲.mp4");
    set_unit_text(part(units::SAVE_PATH_COMBO), folder);
    ASSERT_EQ(caption(units::STATUS_LABEL), "");

    const std::vector<std::string> asked = press_download([&](int box) {
      if (box != 1) return;
      write_handoff(c.handed_name, c.handed_url, "2");
      on_handoff_timer_tick();
    });
    EXPECT_EQ(asked, std::vector<std::string>{"文件已存在"}) << "one question, about the file it named";
    for (const std::string& file : c.gone) EXPECT_FALSE(file_exists(folder + file)) << file;
    for (const std::string& file : c.kept) EXPECT_TRUE(file_exists(folder + file)) << file;
    EXPECT_EQ(read_ini_text(settings_ini(), SETTINGS_SECTION, "下载目录"), folder);
    EXPECT_EQ(caption(units::URL_EDIT), c.handed_url);
    EXPECT_EQ(caption(units::FILE_NAME_EDIT), c.handed_name);

    const bool unchanged = c.handed_url == std::string("http://127.0.0.1/a.mp4") && c.handed_name == std::string("甲.mp4");
    if (!unchanged) {
      EXPECT_TRUE(fake_engine::tasks().empty()) << "started with inputs no check saw";
      press_download();  // the next press goes on with the new video
    }
    EXPECT_EQ(fake_engine::tasks().size(), 1u);
    if (!fake_engine::tasks().empty()) {
      const TaskParam& started = fake_engine::tasks().rbegin()->second.params;
      EXPECT_EQ(started.source_url, c.handed_url);
      EXPECT_EQ(started.local_file, folder + c.handed_name + ".tmp");
    }
    TearDown();
    SetUp();
  }
}

TEST(GbkTextSteps, TrimAndReplaceWorkByCharacter) {
  struct Trim { std::string text, trimmed; };
  // The bytes B0 A1 A1 A1 are one letter and one full-width space, so only the last pair goes. Of
  // three A1 the first two make a space and the third, half a character, stays.
  for (const Trim& t : {Trim{"", ""}, Trim{" \xA1\xA1 ", ""}, Trim{"\xB0\xA1\xA1\xA1", "\xB0\xA1"},
                        Trim{"\xA1\xA1\xA1", "\xA1"}, Trim{" a \xA1\xA1 b ", "a \xA1\xA1 b"}})
    EXPECT_EQ(trim_spaces(t.text), t.trimmed) << t.text;
  // Five backslashes hold two pairs and one left over: 2 + 1 = 3, since the result is not searched
  // again.
  EXPECT_EQ(replace_text("\\\\\\\\\\", "\\\\", "\\"), "\\\\\\");
  // Two bytes 5C stand side by side here, but the first belongs to the letter before it, so there
  // is no pair to replace.
  EXPECT_EQ(replace_text("\x81\x5C\\a", "\\\\", "\\"), "\x81\x5C\\a");
  // The position is a byte offset: the two-byte letter fills 2 and 3, so the last "/" is at 6.
  EXPECT_EQ(gbk_find_last_char("a/下/b/", '/'), 6u);
  EXPECT_EQ(gbk_find_last_char("下载", '/'), std::string::npos);
  EXPECT_TRUE(gbk_ends_with_backslash("C:\\\x81\x5C\\"));
  EXPECT_FALSE(gbk_ends_with_backslash("C:\\\x81\x5C"));
  EXPECT_FALSE(gbk_ends_with_backslash(""));
}

}  // namespace
