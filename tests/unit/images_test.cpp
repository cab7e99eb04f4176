// The main window's bitmaps as the toolkit loads them: from the executable's resources.
#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

#include "resources/image_ids.h"

namespace {

struct LoadedBitmap {
  HBITMAP handle = nullptr;
  BITMAP info{};
  ~LoadedBitmap() { if (handle) DeleteObject(handle); }
};

// A DIB section keeps the file's own depth, where a device bitmap would take the screen's.
bool load(int id, LoadedBitmap& bitmap) {
  bitmap.handle = static_cast<HBITMAP>(
      LoadImageW(GetModuleHandleW(nullptr), MAKEINTRESOURCEW(id), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
  return bitmap.handle && GetObjectW(bitmap.handle, sizeof bitmap.info, &bitmap.info) == sizeof bitmap.info;
}

std::vector<int> picture_button_ids() {
  std::vector<int> ids;
  for (int id = IDB_CONFIG_NORMAL; id <= IDB_START_DISABLED; ++id) ids.push_back(id);
  return ids;
}

}  // namespace

TEST(MainWindowImages, PictureButtonsAre43By49With24BitColour) {
  for (const int id : picture_button_ids()) {
    LoadedBitmap bitmap;
    ASSERT_TRUE(load(id, bitmap)) << "resource " << id;
    EXPECT_EQ(bitmap.info.bmWidth, 43) << id;
    EXPECT_EQ(bitmap.info.bmHeight, 49) << id;
    EXPECT_EQ(bitmap.info.bmBitsPixel, 24) << id;
  }
}

// Every look of a button must differ from the others, or hovering or disabling shows nothing.
TEST(MainWindowImages, TheThreeLooksOfEachButtonDiffer) {
  for (int first = IDB_CONFIG_NORMAL; first <= IDB_START_NORMAL; first += 3) {
    LoadedBitmap looks[3];
    for (int i = 0; i < 3; ++i) ASSERT_TRUE(load(first + i, looks[i]));
    const auto bytes = [](const LoadedBitmap& b) {
      const auto* bits = static_cast<const unsigned char*>(b.info.bmBits);
      return std::vector<unsigned char>(bits, bits + b.info.bmWidthBytes * b.info.bmHeight);
    };
    EXPECT_NE(bytes(looks[0]), bytes(looks[1])) << "normal and hot of " << first;
    EXPECT_NE(bytes(looks[0]), bytes(looks[2])) << "normal and disabled of " << first;
  }
}

// Five 15 x 15 images whose alpha agrees with the 1-bit mask: every pixel the mask keeps
// is mostly opaque, every pixel it drops mostly transparent, and no image is empty.
TEST(MainWindowImages, StateStripHoldsFiveMaskedImages) {
  LoadedBitmap strip, mask;
  ASSERT_TRUE(load(IDB_STATE_IMAGES, strip));
  ASSERT_TRUE(load(IDB_STATE_MASK, mask));
  EXPECT_EQ(strip.info.bmWidth, 75);
  EXPECT_EQ(strip.info.bmHeight, 15);
  EXPECT_EQ(strip.info.bmBitsPixel, 32);
  ASSERT_EQ(mask.info.bmWidth, 75);
  ASSERT_EQ(mask.info.bmHeight, 15);
  ASSERT_EQ(mask.info.bmBitsPixel, 1);
  const auto* colour = static_cast<const unsigned char*>(strip.info.bmBits);
  const auto* bits = static_cast<const unsigned char*>(mask.info.bmBits);
  int opaque_per_image[5] = {};
  for (int row = 0; row < 15; ++row) {
    for (int x = 0; x < 75; ++x) {
      const unsigned alpha = colour[row * strip.info.bmWidthBytes + x * 4 + 3];
      const bool transparent = (bits[row * mask.info.bmWidthBytes + x / 8] >> (7 - x % 8)) & 1;
      EXPECT_EQ(transparent, alpha < 128) << "pixel " << x << "," << row;
      if (!transparent) ++opaque_per_image[x / 15];
    }
  }
  for (int i = 0; i < 5; ++i) EXPECT_GT(opaque_per_image[i], 20) << "state image " << i;
}
