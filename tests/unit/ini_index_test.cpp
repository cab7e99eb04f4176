// The once-read index must answer every lookup exactly as the per-key lookup does.
#include <gtest/gtest.h>

#include "platform/ini_text.h"

namespace {

// Texts where the rules meet: duplicate sections and keys, letter case, blanks, keys before
// any section, a broken header, mixed line ends, GBK names whose second byte is an ASCII
// letter ("乙" is 0xD2 0xD2, "兀" is 0xD8 0xA3, "坤" 0xC0 0xA4, "猿" 0xD4 0xB3, "蛇" 0xC9 0xDF;
// "\x81\x41" has trail byte 'A').
const char* const TEXTS[] = {
    "top=before any section\r\n[S]\r\nk=1\r\n K = 2 \r\n[s]\r\nk=3\r\n",
    "[a]\nk=x\r[A ]\rk=y\r\n[b\nk=inside a\n[b]\nk=b\n",
    "[\x81\x41]\r\nk=upper\r\n[\x81\x61]\r\nk=lower\r\n",
    "[乙]\r\n兀=1\r\n[ 乙 ]\r\n坤=2\r\n[]\r\n=empty key\r\n",
    "[1]\r\n下载地址=http://a/b?c=d=e\r\n[2]\r\n[10]\r\n文件名称=x\r\n[1]\r\n下载地址=second\r\n",
    "",
    "[only]",
};
const char* const SECTIONS[] = {"S", "s", " s ", "a", "A", "b", "b\nk=inside a", "\x81\x41", "\x81\x61",
                                "乙", "", "1", "2", "10", "01", "only", "missing"};
const char* const KEYS[] = {"k", "K", "top", "兀", "坤", "", "下载地址", "文件名称", "missing"};

}  // namespace

TEST(IniIndex, AnswersEveryLookupAsIniLookupDoes) {
  for (const char* text : TEXTS) {
    const IniIndex index(text);
    for (const char* section : SECTIONS)
      for (const char* key : KEYS)
        EXPECT_EQ(index.lookup(section, key), ini_lookup(text, section, key))
            << "text " << (&text - TEXTS) << ", [" << section << "] " << key;
  }
}

TEST(IniIndex, NamesEachSectionOnceAsTheFileFirstWritesIt) {
  const IniIndex index("[1]\r\n[Two]\r\n[ two ]\r\n[3\r\n[乙]\r\nk=v\r\n");
  EXPECT_EQ(index.section_names(), (std::vector<std::string_view>{"1", "Two", "乙"}));
  EXPECT_EQ(index.section_count(), 3u);
  EXPECT_TRUE(index.has_section("TWO"));
  EXPECT_FALSE(index.has_section("3"));
}

TEST(IniIndex, ValuesAreCutAtTheBufferWithoutSplittingACharacter) {
  std::string long_value;
  for (int i = 0; i < 6000; ++i) long_value += "啊";
  const std::string text = "[s]\r\nk=" + long_value + "\r\n";
  const std::string value = IniIndex(text).lookup("s", "k");
  EXPECT_EQ(value, ini_lookup(text, "s", "k"));
  EXPECT_EQ(value.size(), INI_VALUE_BUFFER_BYTES - 2);  // 10,239 would cut the last character
}
