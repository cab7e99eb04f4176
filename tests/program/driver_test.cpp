// The test driver proved on the fixture program: each test works it as a person would and
// checks what the program shows or leaves behind.
#include <gtest/gtest.h>

#include "tests/program/driver/png.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

// Must be called inside a running test, since the folder takes its name from it.
ProgramFolder fixture_folder() { return ProgramFolder::for_current_test(path_from_environment("QS_FIXTURE_APP")); }

// Starts the fixture, answers its prompt and returns its main window.
Window open_main_window(const ProgramUnderTest& app) {
  // The prompt is answered before the main window is awaited, so tests using this helper start
  // past it.
  app.wait_for_message_box("夹具：提示").press_yes();
  return app.wait_for_window("夹具主窗口");
}

}  // namespace

TEST(Driver, ReadsAndAnswersAMessageBoxAndSeesTheExitCode) {
  const ProgramFolder folder = fixture_folder();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const MessageBoxWindow box = app.wait_for_message_box("夹具：提示");
  EXPECT_EQ(box.message(), "第一行\r\n第二行：继续吗？");
  EXPECT_EQ(box.buttons(), (std::vector<int>{IDYES, IDNO}));
  EXPECT_TRUE(box.topmost());
  save_screenshot(screenshot_path());
  // The failed press sends nothing, so the box is still open for the "No" that follows.
  EXPECT_THROW(box.press_ok(), DriverError);  // a Yes/No box has no OK button
  box.press_no();
  const Window main_window = app.wait_for_window("夹具主窗口");
  // Read after the main window has appeared, which shows that the answer was handled; a missing
  // file would throw.
  EXPECT_EQ(folder.file_bytes("answer.txt"), "no");
  EXPECT_FALSE(main_window.topmost());
  EXPECT_EQ(app.wait_for_exit(200ms), std::nullopt);  // still running
  main_window.close();
  // close() merely posts its message, so the exit has to be awaited. Comparing optionals makes a
  // timeout a failed check too.
  EXPECT_EQ(app.wait_for_exit(), std::optional<DWORD>(7));
}

TEST(Driver, FindsControlsTypesClicksAndReadsTheList) {
  const ProgramFolder folder = fixture_folder();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = open_main_window(app);

  const Window edit = window.control({.class_name = "Edit"});
  const Window add = window.control({.text = "添加"});
  EXPECT_EQ(add.class_name(), "Button");
  // Relative to the window's client area, so the thickness of the frame does not matter.
  EXPECT_EQ(add.position(window.handle()).x, 220);
  EXPECT_EQ(add.position(window.handle()).y, 10);
  EXPECT_EQ(add.size().cx, 60);
  // The lower-case class name also checks that case is ignored, and the position singles out one
  // of several buttons.
  EXPECT_EQ(window.control({.class_name = "button", .position = POINT{290, 10}}).text(), "粘贴");
  EXPECT_FALSE(window.control({.text = "禁用"}).enabled());
  EXPECT_TRUE(add.enabled());
  EXPECT_THROW(window.control({.class_name = "Button"}), DriverError);  // four match
  EXPECT_THROW(window.control({.text = "没有"}), DriverError);

  const ListView list = app.list_view(window.control({.class_name = "SysListView32"}));
  EXPECT_EQ(list.column_count(), 2);
  EXPECT_EQ(list.column_headers(), (std::vector<std::string>{"文件名", "大小"}));
  // Asserted, because the rows read next must exist.
  ASSERT_EQ(list.row_count(), 2);
  EXPECT_EQ(list.row(0), (std::vector<std::string>{"第一首.mp4", "1.5MB"}));
  EXPECT_EQ(list.cell(1, 1), "20KB");
  EXPECT_EQ(list.state_image(1), 2);
  // Nothing is selected yet, which reads as -1.
  EXPECT_EQ(list.selected_row(), -1);

  edit.type("新歌 3107734");
  // No wait is needed: type() sends the characters one at a time and waits for each to be handled.
  EXPECT_EQ(edit.text(), "新歌 3107734");
  add.click();
  // The click is posted, so the new row shows up some time later. Rows count from 0, so the third
  // is row 2.
  ASSERT_TRUE(wait_until([&] { return list.row_count() == 3; }));
  EXPECT_EQ(list.row(2), (std::vector<std::string>{"新歌 3107734", "0B"}));
  EXPECT_EQ(list.state_image(2), 1);
  EXPECT_EQ(list.selected_row(), 2);
  save_screenshot(screenshot_path());
}

TEST(Driver, ClicksWithTheMouseAndPastesFromTheClipboard) {
  const ProgramFolder folder = fixture_folder();
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  const Window window = open_main_window(app);
  window.control({.text = "鼠标"}).click_with_mouse();
  // The file is the fixture's sign that the click arrived; injected input is handled later, hence
  // the wait.
  EXPECT_TRUE(wait_until([&] { return folder.has_file("mouse.txt"); }, 5s));

  put_on_clipboard("剪贴板：3128665");
  // Reading the text back first means that a failure further down points to the pasting and not to
  // the clipboard.
  EXPECT_EQ(clipboard_text(), "剪贴板：3128665");
  window.control({.text = "粘贴"}).click();
  const Window edit = window.control({.class_name = "Edit"});
  EXPECT_TRUE(wait_until([&] { return edit.text() == "剪贴板：3128665"; }, 5s)) << edit.text();
}

// Reference values of the two checksums (the classic "123456789" check of CRC-32 and the
// textbook Adler-32 example), and a PNG whose structure a decoder would accept.
TEST(Driver, PngEncoderChecksumsAndLayout) {
  // The span points into the string passed in, so with a literal it is valid just until the end of
  // the calling expression.
  const auto bytes = [](const std::string& s) {
    return std::span(reinterpret_cast<const unsigned char*>(s.data()), s.size());
  };
  EXPECT_EQ(crc32(bytes("123456789")), 0xCBF43926u);
  EXPECT_EQ(adler32(bytes("Wikipedia")), 0x11E60398u);
  EXPECT_EQ(crc32(bytes("IEND")), 0xAE426082u);

  // 200 x 120 RGB is 72,120 bytes of rows: more than one stored block.
  std::vector<unsigned char> rgb(200 * 120 * 3);
  // The values wrap at 256, so index 37 gives 259 - 256 = 3, and neighbouring bytes differ.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<unsigned char>(i * 7);
  const std::string png = encode_png(200, 120, rgb);
  EXPECT_EQ(png.substr(0, 8), "\x89PNG\r\n\x1a\n");
  // The first chunk's type follows the 8 signature bytes and the 4 bytes of its length.
  EXPECT_EQ(png.substr(12, 4), "IHDR");
  // The closing chunk begins with zero bytes, so the literal needs its length of 12 given;
  // otherwise the string would end up empty.
  EXPECT_EQ(png.substr(png.size() - 12), std::string("\0\0\0\0IEND\xAE\x42\x60\x82", 12));
  // Each row has one filter byte in front: 601 x 120 = 72,120.
  const std::size_t raw = (200 * 3 + 1) * 120;
  // Rounds up, as a stored block holds at most 65,535 bytes: 137,654 / 65,535 gives 2.
  const std::size_t blocks = (raw + 65534) / 65535;
  // Signature, header chunk, data chunk and end chunk. The data chunk has 12 bytes of framing, a
  // 2-byte zlib header, 5 bytes per block, the rows and a 4-byte Adler-32: 72,148 bytes, which
  // makes 72,193 in all.
  EXPECT_EQ(png.size(), 8 + 25 + (12 + 2 + blocks * 5 + raw + 4) + 12);
  // 121 rows would need 72,600 bytes, but the buffer has 72,000.
  EXPECT_THROW(encode_png(200, 121, rgb), std::invalid_argument);
}
