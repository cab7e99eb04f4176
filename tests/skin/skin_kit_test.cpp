// Our skin kit, mapped from the built-in image: what the image is, what it refuses,
// and that it really draws the thread's windows in the skin's colours and font.
#include <windows.h>
#include <commctrl.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "app/globals.h"
#include "module_loader/pe_format.h"
#include "platform/embedded_data.h"
#include "skin/skin.h"
#include "skin_kit/window_table.h"

// Checks the skin kit at three levels: the bytes of its DLL image, the look of real windows once
// the kit is mapped into this process, and the table that holds its window records. Expected
// colours are read from the embedded skin file, so a changed palette needs no change here. The
// window tests work through the global skin_module, which has to be loaded before a skin is
// attached and freed after the test's windows are gone. TestWindow supplies those windows,
// colours_for asks a parent which colours it hands a control, and pixel reads back what was really
// painted.
DECLARE_EMBEDDED_DATA(SKIN_ENGINE_DLL_IMAGE)
DECLARE_EMBEDDED_DATA(SKIN_FILE_DATA)

namespace {

// The skin file's colours, in the kit's order (skin_kit/skin_format.h).
enum Colour { WINDOW_BACK, LABEL_TEXT, LABEL_BACK, EDIT_TEXT, EDIT_BACK, BUTTON_TEXT, BUTTON_FACE, BUTTON_BORDER,
              BUTTON_PRESSED, LIST_TEXT, LIST_BACK };

// The colours follow a 16-byte header, four bytes each: LABEL_BACK is 2 in the enumeration, so it
// is read at 16 + 4 * 2 = 24.
COLORREF skin_file_colour(Colour colour) {
  return static_cast<COLORREF>(read_int32(SKIN_FILE_DATA + 16 + 4 * colour));
}

// Offsets count from the PE signature, whose position is stored at byte 60 of the DOS header. Four
// bytes are read whatever the field's width, so callers mask 16-bit fields with 0xFFFF.
std::uint32_t image_field(std::size_t offset) {
  const std::int32_t nt = read_int32(SKIN_ENGINE_DLL_IMAGE + 60);
  return static_cast<std::uint32_t>(read_int32(SKIN_ENGINE_DLL_IMAGE + nt + offset));
}

// The file offset of an RVA of the kit's image.
std::size_t file_offset(std::uint32_t rva) {
  const std::int32_t nt = read_int32(SKIN_ENGINE_DLL_IMAGE + 60);
  const int sections = read_int16(SKIN_ENGINE_DLL_IMAGE + nt + 6);
  // Section headers start 248 bytes after the signature: 4 for the signature itself, 20 for the
  // file header and 224 for the PE32 optional header. Each takes 40 bytes.
  for (int i = 0; i < sections; ++i) {
    const unsigned char* header = SKIN_ENGINE_DLL_IMAGE + nt + 248 + 40 * i;
    const auto address = static_cast<std::uint32_t>(read_int32(header + 12));
    const auto size = static_cast<std::uint32_t>(read_int32(header + 16));
    // The range uses the raw size, so a match has bytes in the file. With a section at RVA 0x2000
    // stored at file offset 0x600, RVA 0x2010 gives 0x610.
    if (rva >= address && rva < address + size) return rva - address + read_int32(header + 20);
  }
  // No section holds the RVA. Zero is the DOS header's own offset, so it cannot be mistaken for
  // section data.
  return 0;
}

// Stores the sum of the bytes from offset 16 onwards at offset 12. The header lies outside the
// sum, so header fields can be altered without upsetting it. The skin must have at least 16 bytes,
// or the copy would write past its end.
ByteBuffer with_check_value(ByteBuffer skin) {
  std::uint32_t sum = 0;
  for (std::size_t i = 16; i < skin.size(); ++i) sum += skin[i];
  std::memcpy(skin.data() + 12, &sum, 4);
  return skin;
}

// A window of the test's own class with the controls the program uses, and a common
// control that the kit has no rule for.
struct TestWindow {
  HWND window, own_label, label, edit, button, list, tree, progress;

  TestWindow() {
    // A static initialiser registers the classes once per process; registering the same names
    // again for a second TestWindow would fail.
    static const bool registered = [] {
      INITCOMMONCONTROLSEX controls{sizeof controls, ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES | ICC_PROGRESS_CLASS};
      InitCommonControlsEx(&controls);
      WNDCLASSW window_class{};
      window_class.lpfnWndProc = DefWindowProcW;
      window_class.hInstance = GetModuleHandleW(nullptr);
      window_class.lpszClassName = L"SkinTestWindow";
      // An unskinned window is erased in white, which gives the pixel checks a known background to
      // differ from.
      window_class.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
      WNDCLASSW label_class = window_class;  // a label class of the program's own, as the toolkit has
      label_class.lpszClassName = L"SkinTestOwnLabel";
      return RegisterClassW(&window_class) != 0 && RegisterClassW(&label_class) != 0;
    }();
    (void)registered;
    window = CreateWindowExW(0, L"SkinTestWindow", L"skin test", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 50, 50, 400, 300,
                             nullptr, nullptr, GetModuleHandleW(nullptr), nullptr);
    own_label = child(L"SkinTestOwnLabel", 0, 20, 12);  // on top of the static below
    label = child(L"STATIC", SS_LEFT, 10, 10);
    edit = child(L"EDIT", ES_LEFT | WS_BORDER, 10, 40);
    button = child(L"BUTTON", BS_PUSHBUTTON, 10, 70);
    list = child(WC_LISTVIEWW, LVS_REPORT, 10, 110);
    tree = child(WC_TREEVIEWW, 0, 10, 140);
    progress = child(PROGRESS_CLASSW, 0, 140, 140);
  }
  // Destroying the parent destroys its child controls too. Tests let this happen while the kit is
  // still mapped.
  ~TestWindow() { DestroyWindow(window); }
  HWND child(const wchar_t* class_name, DWORD style, int x, int y) {
    return CreateWindowExW(0, class_name, L"text", WS_CHILD | WS_VISIBLE | style, x, y, 120, 24, window, nullptr,
                           GetModuleHandleW(nullptr), nullptr);
  }
};

struct ControlColours {
  COLORREF text, back, brush;
};

// Sends the WM_CTLCOLOR message a control would send its parent, with a memory DC in place of the
// control's own. The DC starts with two marker colours, so a handler that sets nothing is visible
// in the result. The returned brush stays the handler's property and is not deleted here.
ControlColours colours_for(HWND parent, UINT message, HWND control) {
  HDC dc = CreateCompatibleDC(nullptr);
  SetTextColor(dc, RGB(1, 2, 3));
  SetBkColor(dc, RGB(4, 5, 6));
  auto brush = reinterpret_cast<HBRUSH>(SendMessageW(parent, message, reinterpret_cast<WPARAM>(dc),
                                                     reinterpret_cast<LPARAM>(control)));
  LOGBRUSH logical{};
  if (brush) GetObjectW(brush, sizeof logical, &logical);
  // The colours are read before the DC is deleted. CLR_INVALID stands for a reply without a brush
  // and equals no RGB value.
  ControlColours result{GetTextColor(dc), GetBkColor(dc), brush ? logical.lbColor : CLR_INVALID};
  DeleteDC(dc);
  return result;
}

// Returns as soon as the thread's queue is empty, where a GetMessage loop would block.
void pump_messages() {
  MSG message;
  while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&message);
}

COLORREF pixel(HWND hwnd, int x, int y) {
  // RDW_UPDATENOW paints before the call returns, so the pixel read below is fresh and not left
  // over from an earlier state. The coordinates are relative to the client area of the given
  // window.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_ALLCHILDREN);
  pump_messages();
  HDC dc = GetDC(hwnd);
  const COLORREF colour = GetPixel(dc, x, y);
  ReleaseDC(hwnd, dc);
  return colour;
}

// Maps a fresh copy of the kit for each test, so no skin attached by one test reaches the next.
// TestWindow objects are locals of the test body and are therefore destroyed before TearDown
// unmaps the kit.
class SkinKit : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_module = new_module();
    ASSERT_TRUE(skin_module->module_load(SKIN_ENGINE_DLL_IMAGE_BYTES()));
  }
  void TearDown() override {
    skin_module->module_free();
    delete_module(skin_module);
    skin_module = nullptr;
  }
};

}  // namespace

TEST(SkinKitImage, IsAnI386DllImportingSystemLibrariesOnlyWithoutThreadData) {
  EXPECT_EQ(read_int16(SKIN_ENGINE_DLL_IMAGE), DOS_SIGNATURE);
  EXPECT_EQ(image_field(4) & 0xFFFF, 0x014Cu);       // i386
  EXPECT_NE(image_field(22) & FILE_DLL, 0u);          // DLL flag
  EXPECT_EQ(image_field(24) & 0xFFFF, 0x010Bu);       // PE32
  EXPECT_NE(image_field(40), 0u);                     // an entry point
  // Data directories start at 120 in PE32, eight bytes each. Entry 9 is thread-local storage, and
  // the extra 4 selects its size.
  EXPECT_EQ(image_field(120 + 8 * 9 + 4), 0u);        // no TLS directory
  const std::vector<std::string> allowed = {"KERNEL32.DLL", "USER32.DLL", "GDI32.DLL", "COMCTL32.DLL"};
  // Entry 1 of the directories, at 120 + 8, is the import table.
  std::size_t descriptor = file_offset(image_field(128));
  ASSERT_NE(descriptor, 0u);
  int libraries = 0;
  // Import descriptors are 20 bytes long, and the list ends at one whose address table field, at
  // offset 16, is zero. The library name's RVA is at offset 12.
  for (; read_int32(SKIN_ENGINE_DLL_IMAGE + descriptor + 16) != 0; descriptor += 20, ++libraries) {
    std::string name(reinterpret_cast<const char*>(SKIN_ENGINE_DLL_IMAGE) +
                     file_offset(read_int32(SKIN_ENGINE_DLL_IMAGE + descriptor + 12)));
    // Library names are compared without regard to case, as the loader does.
    for (char& c : name) c = static_cast<char>(toupper(static_cast<unsigned char>(c)));
    EXPECT_NE(std::find(allowed.begin(), allowed.end(), name), allowed.end()) << name;
  }
  // Without this check an empty import list would pass the loop untested.
  EXPECT_GT(libraries, 0);
}

TEST(SkinFile, BeginsWithTheKitsMagic) {
  ASSERT_GE(SKIN_FILE_DATA_SIZE, 4u);
  EXPECT_EQ(std::memcmp(SKIN_FILE_DATA, ".SHE", 4), 0);
}

TEST_F(SkinKit, RefusesDataThatIsNotASkinFileAndLeavesWindowsAlone) {
  const ByteBuffer good(SKIN_FILE_DATA, SKIN_FILE_DATA + SKIN_FILE_DATA_SIZE);
  struct Case {
    const char* name;
    std::function<ByteBuffer()> make;
  };
  // Builds a maker that copies the good skin and alters one byte. The check value is renewed for
  // faults inside the summed part, so that the refusal comes from the field under test and not
  // from the sum.
  auto changed = [&good](std::size_t offset, unsigned char value, bool fix_check_value) {
    return [=, &good] {
      ByteBuffer skin = good;
      skin[offset] = value;
      return fix_check_value ? with_check_value(skin) : skin;
    };
  };
  // 16 header bytes, 11 colours of four bytes and 8 more bytes put the face name's length at
  // offset 68.
  const std::size_t face_length_at = 16 + 4 * 11 + 8;
  const Case cases[] = {
      {"empty", [] { return ByteBuffer(); }},
      {"15 bytes", [&good] { return ByteBuffer(good.begin(), good.begin() + 15); }},
      {"wrong magic", changed(3, 'X', false)},
      {"version 2", changed(4, 2, false)},
      {"ten colours", changed(6, 10, false)},
      {"length field off by one", changed(8, static_cast<unsigned char>(good[8] + 1), false)},
      {"check value wrong", changed(16, static_cast<unsigned char>(good[16] ^ 0x40), false)},
      {"face name empty", changed(face_length_at, 0, true)},
      {"face name too long", changed(face_length_at, 32, true)},
      {"truncated", [&good] {
         // Length field and check value are both made to fit the shortened data, which leaves the
         // missing two bytes as the sole fault.
         ByteBuffer skin(good.begin(), good.end() - 2);
         const auto length = static_cast<std::uint32_t>(skin.size());
         std::memcpy(skin.data() + 8, &length, 4);
         return with_check_value(skin);
       }},
  };
  TestWindow window;
  const HFONT font_before = reinterpret_cast<HFONT>(SendMessageW(window.label, WM_GETFONT, 0, 0));
  for (const Case& c : cases) {
    const ByteBuffer skin = c.make();
    EXPECT_NE(call_skin_attach_res(skin), 0) << c.name;
  }
  // None of the refused skins may have had a partial effect: the label keeps its font and does not
  // get the skin's text colour.
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(window.label, WM_GETFONT, 0, 0)), font_before);
  EXPECT_NE(colours_for(window.window, WM_CTLCOLORSTATIC, window.label).text, skin_file_colour(LABEL_TEXT));
  EXPECT_EQ(call_skin_attach_res(good), 0);  // the same kit still takes a good skin
}

TEST_F(SkinKit, SkinsExistingAndLaterWindowsInColoursAndOneFont) {
  TestWindow before;
  // Taken before any skin is attached, as the reference for the comparisons at the end. The two
  // assertions below make sure that a skinned progress bar would look different.
  const COLORREF unskinned_progress = pixel(before.progress, 60, 12);
  ASSERT_NE(unskinned_progress, skin_file_colour(WINDOW_BACK));
  ASSERT_NE(unskinned_progress, skin_file_colour(LABEL_BACK));
  attach_skin();
  attach_skin();  // a second attach replaces the first skin's resources
  TestWindow after;
  for (const TestWindow* window : {&before, &after}) {
    const ControlColours label = colours_for(window->window, WM_CTLCOLORSTATIC, window->label);
    EXPECT_EQ(label.text, skin_file_colour(LABEL_TEXT));
    EXPECT_EQ(label.back, skin_file_colour(LABEL_BACK));
    EXPECT_EQ(label.brush, skin_file_colour(LABEL_BACK));
    const ControlColours edit = colours_for(window->window, WM_CTLCOLOREDIT, window->edit);
    EXPECT_EQ(edit.text, skin_file_colour(EDIT_TEXT));
    EXPECT_EQ(edit.brush, skin_file_colour(EDIT_BACK));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(window->list, LVM_GETBKCOLOR, 0, 0)), skin_file_colour(LIST_BACK));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(window->list, LVM_GETTEXTCOLOR, 0, 0)), skin_file_colour(LIST_TEXT));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(window->tree, TVM_GETBKCOLOR, 0, 0)), skin_file_colour(LIST_BACK));
    EXPECT_EQ(static_cast<COLORREF>(SendMessageW(window->tree, TVM_GETTEXTCOLOR, 0, 0)), skin_file_colour(LIST_TEXT));
    // The kit turns push buttons into owner-drawn ones, which replaces the type bits of the style.
    EXPECT_EQ(GetWindowLongW(window->button, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  }
  // One font on every control, old and new, and it is the skin's.
  const auto font = reinterpret_cast<HFONT>(SendMessageW(before.label, WM_GETFONT, 0, 0));
  // A control without a font of its own answers WM_GETFONT with null, so a null here would let the
  // comparisons below pass without any skin.
  ASSERT_NE(font, nullptr);
  for (HWND control : {before.edit, before.button, before.list, after.label, after.edit, after.button, after.list})
    EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(control, WM_GETFONT, 0, 0)), font);
  // A program that sets its own font later must not undo the skin's.
  SendMessageW(after.edit, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(SYSTEM_FONT)), TRUE);
  EXPECT_EQ(reinterpret_cast<HFONT>(SendMessageW(after.edit, WM_GETFONT, 0, 0)), font);
  LOGFONTW logical{};
  ASSERT_NE(GetObjectW(font, sizeof logical, &logical), 0);
  EXPECT_STREQ(logical.lfFaceName, L"Tahoma");
  // Drawn pixels: the window's background and a push button's face.
  EXPECT_EQ(pixel(before.window, 300, 250), skin_file_colour(WINDOW_BACK));
  // The controls reach no further than x = 140 + 120 = 260 and y = 140 + 24 = 164, so this point
  // shows bare window background.
  EXPECT_EQ(pixel(after.window, 300, 250), skin_file_colour(WINDOW_BACK));
  // Two pixels in is past the border, which the next line finds at the corner.
  EXPECT_EQ(pixel(after.button, 2, 2), skin_file_colour(BUTTON_FACE));
  EXPECT_EQ(pixel(after.button, 0, 0), skin_file_colour(BUTTON_BORDER));
  // This label overlaps the STATIC control, and its class erases in white, so the label colour
  // here shows that the kit treated it as a label.
  EXPECT_EQ(pixel(before.own_label, 1, 1), skin_file_colour(LABEL_BACK));
  EXPECT_EQ(pixel(after.own_label, 1, 1), skin_file_colour(LABEL_BACK));
  // Common controls are not the program's labels, though Wine files their classes under
  // the program's module: a tree draws itself in the list colours, a control the kit has
  // no rule for as it did without the skin.
  EXPECT_EQ(pixel(before.tree, 100, 12), skin_file_colour(LIST_BACK));
  EXPECT_EQ(pixel(after.tree, 100, 12), skin_file_colour(LIST_BACK));
  EXPECT_EQ(pixel(before.progress, 60, 12), unskinned_progress);
  EXPECT_EQ(pixel(after.progress, 60, 12), unskinned_progress);
}

namespace {

BOOL CALLBACK count_property(HWND, LPWSTR, HANDLE, ULONG_PTR count) {
  ++*reinterpret_cast<int*>(count);
  return TRUE;
}

// Counts through the callback because EnumPropsExW returns the callback's last value, or -1 for a
// window without properties, and not a number of properties.
int property_count(HWND hwnd) {
  int count = 0;
  EnumPropsExW(hwnd, count_property, reinterpret_cast<LPARAM>(&count));
  return count;
}

}  // namespace

// The kit keeps its state in its own table: window properties cost a wineserver round
// trip each under Wine, on every message.
TEST_F(SkinKit, KeepsNoWindowPropertiesAndForgetsDestroyedWindows) {
  TestWindow before;
  const HWND windows[] = {before.window, before.label, before.edit, before.button, before.list};
  std::vector<int> counts;
  // Counted before the skin is attached, since the system or a control may have set properties of
  // its own.
  for (HWND hwnd : windows) counts.push_back(property_count(hwnd));
  attach_skin();
  TestWindow after;
  for (std::size_t i = 0; i < std::size(windows); ++i) EXPECT_EQ(property_count(windows[i]), counts[i]) << i;
  EXPECT_EQ(property_count(after.button), property_count(before.button));
  // Many more windows come and go in a run than the table holds at once.
  for (int i = 0; i < 3000; ++i) DestroyWindow(after.child(L"BUTTON", BS_PUSHBUTTON, 10, 200));
  const HWND last = after.child(L"BUTTON", BS_DEFPUSHBUTTON, 10, 200);
  EXPECT_EQ(GetWindowLongW(last, GWL_STYLE) & BS_TYPEMASK, BS_OWNERDRAW);
  // Owner drawing overwrites the default-button style bits, so the kit has to remember that state
  // and report it through WM_GETDLGCODE for dialog keys to work.
  EXPECT_EQ(SendMessageW(last, WM_GETDLGCODE, 0, 0) & DLGC_DEFPUSHBUTTON, DLGC_DEFPUSHBUTTON);
  EXPECT_EQ(pixel(last, 2, 2), skin_file_colour(BUTTON_FACE));
}

// Calls the table's functions directly, without a mapped kit. The exact count below relies on the
// table being empty at the start, so the test also leaves it empty.
TEST(SkinKitWindowTable, FindsEveryRecordThroughCollisionsAndRemovals) {
  // Handle-like values: small, even, close together, so that many share home slots.
  auto handle = [](int i) { return reinterpret_cast<HWND>(static_cast<UINT_PTR>(0x10020 + 2 * i)); };
  constexpr int COUNT = 1000;
  for (int i = 0; i < COUNT; ++i) {
    WindowRecord* record = add_window_record(handle(i));
    ASSERT_NE(record, nullptr) << i;
    // Gives each record a distinct non-null value, so a lookup that lands on a neighbour's record
    // is noticed.
    record->previous = reinterpret_cast<WNDPROC>(static_cast<UINT_PTR>(i + 1));
  }
  // Removes 334 of the 1000 records, spread among the others, so later lookups must still reach
  // records whose neighbours have gone.
  for (int i = 0; i < COUNT; i += 3) remove_window_record(handle(i));
  for (int i = 0; i < COUNT; ++i) {
    const WindowRecord* record = find_window_record(handle(i));
    if (i % 3 == 0) {
      EXPECT_EQ(record, nullptr) << i;
    } else {
      ASSERT_NE(record, nullptr) << i;
      EXPECT_EQ(record->previous, reinterpret_cast<WNDPROC>(static_cast<UINT_PTR>(i + 1))) << i;
    }
  }
  EXPECT_EQ(find_window_record(nullptr), nullptr);
  // Filled to the brim, the table refuses rather than loops.
  int added = 0;
  // The upper bound ends the loop even if the table never refuses.
  for (int i = COUNT; i < COUNT + 2000 && add_window_record(handle(i)); ++i) ++added;
  // (1000 + 2) / 3 = 334 were removed and 666 remain, so a table that takes 1023 records has room
  // for 357 more.
  EXPECT_EQ(added, 1023 - (COUNT - (COUNT + 2) / 3));
  // This handle was never added; looking for it in a full table must still come to an end.
  EXPECT_EQ(find_window_record(handle(COUNT + 2000)), nullptr);
  // Covers handles already removed or never added as well, which removal has to tolerate.
  for (int i = 0; i < COUNT + 2000; ++i) remove_window_record(handle(i));
  EXPECT_NE(add_window_record(handle(5)), nullptr);
  remove_window_record(handle(5));
}

// Does not use the SkinKit fixture, because the preferred address must be taken before the kit is
// loaded and SetUp would load it first.
TEST(SkinKitRelocated, WorksAwayFromItsPreferredBase) {
  const std::uint32_t preferred = image_field(52);
  // Reserving 64 KB, one allocation unit, at the preferred base is enough to keep the image from
  // being placed there.
  void* occupied = VirtualAlloc(reinterpret_cast<void*>(preferred), 0x10000, MEM_RESERVE, PAGE_NOACCESS);
  ASSERT_NE(occupied, nullptr);
  skin_module = new_module();
  ASSERT_TRUE(skin_module->module_load(SKIN_ENGINE_DLL_IMAGE_BYTES()));
  EXPECT_NE(skin_module->base, preferred);
  {
    // The inner block destroys the window before the module is freed below.
    TestWindow window;
    EXPECT_EQ(call_skin_attach_res(SKIN_FILE_DATA_BYTES()), 0);
    EXPECT_EQ(colours_for(window.window, WM_CTLCOLORSTATIC, window.label).text, skin_file_colour(LABEL_TEXT));
    EXPECT_EQ(pixel(window.window, 300, 250), skin_file_colour(WINDOW_BACK));
  }
  EXPECT_TRUE(skin_module->module_free());
  delete_module(skin_module);
  skin_module = nullptr;
  // MEM_RELEASE requires a size of 0 and gives back the whole reservation.
  VirtualFree(occupied, 0, MEM_RELEASE);
}
