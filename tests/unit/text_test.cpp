#include "platform/text.h"

#include <gtest/gtest.h>

// The literals below are GBK bytes (the build's execution character set).
TEST(GbkText, RoundTripsChineseThroughUtf16) {
  const std::string gbk = "青岚工坊晴声网解析工具 - 下载管理";
  const std::wstring wide = to_wide(gbk);
  EXPECT_EQ(wide, L"\u9752\u5c9a\u5de5\u574a\u6674\u58f0\u7f51\u89e3\u6790\u5de5\u5177 - \u4e0b\u8f7d\u7ba1\u7406");
  EXPECT_EQ(to_gbk(wide), gbk);
}

TEST(GbkText, LiteralsAreGbkBytes) {
  const std::string text = "配置";
  ASSERT_EQ(text.size(), 4u);
  EXPECT_EQ(static_cast<unsigned char>(text[0]), 0xC5);
  EXPECT_EQ(static_cast<unsigned char>(text[1]), 0xE4);
}

TEST(GbkText, EmptyAndAsciiPassUnchanged) {
  EXPECT_EQ(to_wide(""), L"");
  EXPECT_EQ(to_gbk(L""), "");
  EXPECT_EQ(to_gbk(to_wide("C:\\Data\\hwnd")), "C:\\Data\\hwnd");
}

TEST(GbkText, PrefixLengthNeverCutsACharacter) {
  const std::string text = "ab下载";  // 2 single bytes, then two 2-byte characters
  struct Case { std::size_t max; std::size_t expected; };
  for (const Case c : {Case{0, 0}, Case{2, 2}, Case{3, 2}, Case{4, 4}, Case{5, 4}, Case{6, 6}, Case{99, 6}})
    EXPECT_EQ(gbk_prefix_length(text, c.max), c.expected) << "max " << c.max;
}

TEST(GbkText, SteppingByCharacterNeverFindsATrailByte) {
  // "沒" is 0x9B 0x5D: its trail byte is "]". A lead byte at the very end stands alone.
  const std::string text = "a沒]\x81";
  EXPECT_EQ(gbk_char_length(text, 0), 1u);
  EXPECT_EQ(gbk_char_length(text, 1), 2u);
  EXPECT_EQ(gbk_char_length(text, 4), 1u);
  EXPECT_EQ(gbk_find_char(text, ']'), 3u);
  EXPECT_EQ(gbk_find_char(text, ']', 4), std::string::npos);
  EXPECT_EQ(gbk_find_char("表\\", '\\'), 2u);  // 表 is 0xB1 0xED; the "\" after it is found
  EXPECT_EQ(gbk_find_char("\x95\x5C", '\\'), std::string::npos);  // a character whose trail byte is "\"
}
