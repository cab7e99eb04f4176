// The built-in skin on the real program: its main window with the skin, without it (the
// kit refuses a skin file whose magic is changed in the program copy), and a start whose
// built-in kit image is damaged. The colours are read from the screen, where a person
// sees them; each start leaves a screenshot.
#include <gtest/gtest.h>

#include <cstring>

#include "platform/embedded_data.h"
#include "tests/program/driver/program_driver.h"

DECLARE_EMBEDDED_DATA(SKIN_FILE_DATA)

using namespace program_driver;

namespace {

const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";

enum class Start { skinned, skin_file_refused, kit_image_damaged };

// Changes the program copy in the folder so that the start goes without the skin.
void prepare(const ProgramFolder& folder, Start start) {
  if (start == Start::skinned) return;
  const std::string name = folder.executable().substr(folder.path().size() + 1);
  std::string bytes = folder.file_bytes(name);
  if (start == Start::skin_file_refused) {
    const std::string magic(reinterpret_cast<const char*>(SKIN_FILE_DATA), 8);
    const std::size_t at = bytes.find(magic);
    ASSERT_NE(at, std::string::npos);
    ASSERT_EQ(bytes.find(magic, at + 1), std::string::npos) << "the skin file is in the program once";
    bytes[at + 3] = 'X';
  } else {
    // Beside the program's own, the kit's is the one PE image inside the program.
    const std::string stub = "This program cannot be run in DOS mode";
    const std::size_t own = bytes.find(stub);
    const std::size_t kit = bytes.find(stub, own + 1);
    ASSERT_NE(kit, std::string::npos);
    ASSERT_EQ(bytes.find(stub, kit + 1), std::string::npos);
    const std::size_t kit_start = bytes.rfind("MZ", kit);
    ASSERT_NE(kit_start, std::string::npos);
    bytes[kit_start + 1] = 'X';
  }
  folder.put_file(name, bytes);
}

struct Colours {
  COLORREF band, id_label, list, edit, header;
  bool operator==(const Colours&) const = default;
};

std::ostream& operator<<(std::ostream& out, const Colours& c) {
  return out << std::hex << "band " << c.band << ", ID label " << c.id_label << ", list " << c.list << ", edit "
             << c.edit << ", header " << c.header;
}

COLORREF screen_pixel(HWND window, POINT client_point) {
  ClientToScreen(window, &client_point);
  HDC screen = GetDC(nullptr);
  const COLORREF colour = GetPixel(screen, client_point.x, client_point.y);
  ReleaseDC(nullptr, screen);
  return colour;
}

// The top band (标签1) between the ID box and the parse button, the transparent ID label
// (透明标签1) on it beside its text, an empty spot of the task list below its header, the
// ID box inside its border, and the list's column header right of its first title.
Colours main_window_colours(const Window& main_window) {
  const Window list = main_window.control({.class_name = "SysListView32"});
  const Window edit = main_window.control({.class_name = "Edit"});
  return {screen_pixel(main_window.handle(), {356, 30}), screen_pixel(main_window.handle(), {226, 10}),
          screen_pixel(list.handle(), {300, 120}),
          screen_pixel(edit.handle(), {3, 3}), screen_pixel(list.handle(), {100, 8})};
}

COLORREF skin_colour(int index) {
  COLORREF colour;
  std::memcpy(&colour, SKIN_FILE_DATA + 16 + 4 * index, 4);
  return colour;
}

// The skin file's colours of these places (skin_kit/skin_format.h gives the order), and
// the main window's own design and the system's window colour without it.
const Colours SKINNED = {skin_colour(2), skin_colour(2), skin_colour(10), skin_colour(4), skin_colour(2)};
const Colours UNSKINNED = {RGB(235, 245, 254), RGB(235, 245, 254), GetSysColor(COLOR_WINDOW),
                           GetSysColor(COLOR_WINDOW), GetSysColor(COLOR_WINDOW)};  // Wine's header face

Colours start_and_read(Start start, const Colours& expected, const std::string& screenshot) {
  const ProgramFolder folder = ProgramFolder::for_current_test();
  prepare(folder, start);
  if (::testing::Test::HasFatalFailure()) return {};
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  app.wait_for_message_box(PROMPT_CAPTION).press_no();
  const Window main_window = app.wait_for_window(MAIN_CAPTION);
  EXPECT_TRUE(wait_until([&] { return main_window.enabled(); }, 5s));
  wait_until([&] { return main_window_colours(main_window) == expected; }, 5s);
  save_screenshot(screenshot_path(screenshot));
  const Colours seen = main_window_colours(main_window);
  main_window.close();
  EXPECT_EQ(app.wait_for_exit(), std::optional<DWORD>(0));
  return seen;
}

}  // namespace

TEST(BuiltInSkin, MainWindowWithAndWithoutTheSkinLooksDifferent) {
  ASSERT_NE(SKINNED.band, UNSKINNED.band);
  ASSERT_NE(SKINNED.id_label, UNSKINNED.id_label);
  ASSERT_NE(SKINNED.list, UNSKINNED.list);
  ASSERT_NE(SKINNED.edit, UNSKINNED.edit);
  ASSERT_NE(SKINNED.header, UNSKINNED.header);
  EXPECT_EQ(start_and_read(Start::skinned, SKINNED, "skinned"), SKINNED);
  EXPECT_EQ(start_and_read(Start::skin_file_refused, UNSKINNED, "unskinned"), UNSKINNED);
}

TEST(BuiltInSkin, DamagedKitImageStillShowsTheMainWindowUnskinned) {
  EXPECT_EQ(start_and_read(Start::kit_image_damaged, UNSKINNED, "damaged_kit"), UNSKINNED);
}
