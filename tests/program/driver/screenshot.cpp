#include <gtest/gtest.h>

#include <vector>

#include "platform/files.h"
#include "tests/program/driver/png.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {
namespace {

constexpr DWORD SETTLE_MS = 400;

// Owners of the GDI objects of one capture, so that an early return frees them.
struct ScreenDc {
  HDC dc = GetDC(nullptr);
  ~ScreenDc() { ReleaseDC(nullptr, dc); }
};
struct MemoryDc {
  HDC dc;
  explicit MemoryDc(HDC like) : dc(CreateCompatibleDC(like)) {}
  ~MemoryDc() { DeleteDC(dc); }
};
struct Bitmap {
  HBITMAP handle = nullptr;
  ~Bitmap() { if (handle) DeleteObject(handle); }
};

// The screen's pixels in `area` (screen coordinates), as rows of RGB bytes, top row first.
std::vector<unsigned char> capture_rgb(const RECT& area) {
  const int width = area.right - area.left, height = area.bottom - area.top;
  if (width <= 0 || height <= 0) return {};
  ScreenDc screen;
  MemoryDc memory(screen.dc);
  BITMAPINFO info{};
  info.bmiHeader.biSize = sizeof info.bmiHeader;
  info.bmiHeader.biWidth = width;
  info.bmiHeader.biHeight = -height;  // top row first, as PNG wants it
  info.bmiHeader.biPlanes = 1;
  info.bmiHeader.biBitCount = 24;
  info.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  Bitmap bitmap{CreateDIBSection(screen.dc, &info, DIB_RGB_COLORS, &bits, nullptr, 0)};
  if (!bitmap.handle) throw DriverError("cannot make a bitmap for the screen's pixels");
  const HGDIOBJ previous = SelectObject(memory.dc, bitmap.handle);
  const bool copied = BitBlt(memory.dc, 0, 0, width, height, screen.dc, area.left, area.top, SRCCOPY) != 0;
  SelectObject(memory.dc, previous);
  GdiFlush();
  if (!copied) throw DriverError("cannot copy the screen");
  // DIB rows are BGR and padded to 4 bytes; the result's rows are RGB and packed.
  const std::size_t stride = (static_cast<std::size_t>(width) * 3 + 3) / 4 * 4;
  std::vector<unsigned char> rgb(static_cast<std::size_t>(width) * height * 3);
  const auto* source = static_cast<const unsigned char*>(bits);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      for (int c = 0; c < 3; ++c)
        rgb[(static_cast<std::size_t>(y) * width + x) * 3 + c] = source[y * stride + x * 3 + (2 - c)];
  return rgb;
}

}  // namespace

void save_screenshot(const std::string& path) {
  // A window found a moment ago may not have painted yet; a person would see it a
  // moment later too. Painting is the program's idle-time work, so there is no message
  // to wait for.
  Sleep(SETTLE_MS);
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  const std::vector<unsigned char> rgb = capture_rgb({0, 0, width, height});
  if (!write_file(path, std::string_view(encode_png(width, height, rgb))))
    throw DriverError("cannot write the screenshot " + path);
}

std::vector<COLORREF> screen_colours(const RECT& area) {
  const std::vector<unsigned char> rgb = capture_rgb(area);
  std::vector<COLORREF> colours(rgb.size() / 3);
  for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = RGB(rgb[3 * i], rgb[3 * i + 1], rgb[3 * i + 2]);
  return colours;
}

std::string screenshot_path(const std::string& suffix) {
  const std::string folder = path_from_environment("QS_SCREENSHOTS");
  create_directory(folder);  // fails harmlessly when it is there
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  std::string name = info ? std::string(info->test_suite_name()) + "." + info->name() : "screenshot";
  for (char& c : name)
    if (c == '/') c = '_';
  return folder + "\\" + name + (suffix.empty() ? "" : "-" + suffix) + ".png";
}

}  // namespace program_driver
