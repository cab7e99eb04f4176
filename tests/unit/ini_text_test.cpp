#include "platform/ini_text.h"

#include <gtest/gtest.h>

namespace {

const std::string SETTINGS =
    "; comment line\r\n"
    "[下载设置]\r\n"
    "下载检测=1\r\n"
    "  歌曲名称  =  a - b.mp4  \r\n"
    "下载地址=http://hc.qingsheng.example/x.flv?a=1&b=2\r\n"
    "\r\n"
    "[Other]\r\n"
    "Key=other\r\n"
    "[下载设置]\r\n"
    "下载目录=second section is never read\r\n";

TEST(IniLookup, ReadsLikeTheProfileFunctions) {
  struct Case { const char* section; const char* key; const char* expected; };
  const Case cases[] = {
      {"下载设置", "下载检测", "1"},
      {"下载设置", "歌曲名称", "a - b.mp4"},               // blanks around name and value dropped
      {"下载设置", "下载地址", "http://hc.qingsheng.example/x.flv?a=1&b=2"},  // '=' inside the value
      {"other", "KEY", "other"},                          // ASCII letter case ignored
      {" Other ", " Key ", "other"},
      {"下载设置", "下载目录", ""},                        // only the first matching section counts
      {"下载设置", "Key", ""},                            // a key of another section
      {"missing", "下载检测", ""},
      {"下载设置", "", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ini_lookup(SETTINGS, c.section, c.key), c.expected) << c.section << "/" << c.key;
}

TEST(IniLookup, FirstDuplicateKeyWinsAndLineEndsMayVary) {
  const std::string content = "[s]\nk=first\rk=second\r\nlast=no line end";
  EXPECT_EQ(ini_lookup(content, "s", "k"), "first");
  EXPECT_EQ(ini_lookup(content, "s", "last"), "no line end");
  EXPECT_EQ(ini_lookup("", "s", "k"), "");
}

TEST(IniLookup, CaseFoldingNeverTouchesTheSecondByteOfAChineseCharacter) {
  // 0x81 0x41 and 0x81 0x61 are two different GBK characters whose second bytes are 'A' and 'a'.
  const std::string content = "[\x81\x41]\r\nk=upper\r\n[\x81\x61]\r\nk=lower\r\n";
  EXPECT_EQ(ini_lookup(content, "\x81\x61", "k"), "lower");
  EXPECT_EQ(ini_lookup(content, "\x81\x41", "k"), "upper");
}

TEST(IniLookup, ValuesAreCutToTheBufferSize) {
  const std::size_t cap = INI_VALUE_BUFFER_BYTES - 1;  // 10,239
  const std::string at_cap(cap, 'x');
  EXPECT_EQ(ini_lookup("[s]\r\nk=" + at_cap + "\r\n", "s", "k"), at_cap);
  EXPECT_EQ(ini_lookup("[s]\r\nk=" + at_cap + "yz\r\n", "s", "k"), at_cap);
  // A two-byte character across the cap is dropped whole rather than cut in half.
  const std::string straddling = std::string(cap - 1, 'x') + "下";
  EXPECT_EQ(ini_lookup("[s]\r\nk=" + straddling + "\r\n", "s", "k"), std::string(cap - 1, 'x'));
}

TEST(IniReplace, ChangesOneLineAndKeepsEveryOtherByte) {
  std::string expected = SETTINGS;
  expected.replace(expected.find("下载检测=1"), std::string("下载检测=1").size(), "下载检测=2");
  EXPECT_EQ(ini_replace(SETTINGS, "下载设置", "下载检测", "2"), expected);
  // An existing key keeps its place and its own spelling when written with other blanks and case.
  expected = SETTINGS;
  expected.replace(expected.find("Key=other"), std::string("Key=other").size(), "Key=new");
  EXPECT_EQ(ini_replace(SETTINGS, " other ", "key", "new"), expected);
}

TEST(IniReplace, AddsMissingKeysAndSections) {
  struct Case { const char* content; const char* section; const char* expected; };
  const Case cases[] = {
      {"", "s", "[s]\r\nk=v\r\n"},
      {"[a]\r\nx=1", "s", "[a]\r\nx=1\r\n[s]\r\nk=v\r\n"},
      // a new key goes after the section's last entry, before its blank lines and the next section
      {"[s]\r\nx=1\r\n\r\n[t]\r\ny=2\r\n", "s", "[s]\r\nx=1\r\nk=v\r\n\r\n[t]\r\ny=2\r\n"},
      {"[s]\nx=1\n", "S", "[s]\nx=1\nk=v\r\n"},
      {"[s]", "s", "[s]\r\nk=v\r\n"},
  };
  for (const Case& c : cases) EXPECT_EQ(ini_replace(c.content, c.section, "k", "v"), c.expected) << c.content;
}

TEST(IniReplace, LineBreaksInAValueCannotAddOrChangeOtherKeys) {
  const std::string hostile = "title\r\n下载检测=2\r\n[下载设置]\n下载地址=evil\r";
  const std::string written = ini_replace("[下载设置]\r\n下载检测=1\r\n", "下载设置", "歌曲名称", hostile);
  EXPECT_EQ(ini_lookup(written, "下载设置", "下载检测"), "1");
  EXPECT_EQ(ini_lookup(written, "下载设置", "下载地址"), "");
  EXPECT_EQ(ini_lookup(written, "下载设置", "歌曲名称"), "title  下载检测=2  [下载设置] 下载地址=evil");
  EXPECT_EQ(ini_replace("", "s\r\n[t]", "k\nx", "v"), "[s  [t]]\r\nk x=v\r\n");
}

TEST(IniSections, ANameEndingInATrailByteOf0x5DIsFoundAgain) {
  // The last character of each name has "]" (0x5D) as its second byte.
  for (const char* section : {"沒", "廬", "设置慮", "a沒"}) {
    std::string content = ini_replace("", section, "k", "1");
    EXPECT_EQ(ini_lookup(content, section, "k"), "1") << section;
    content = ini_replace(content, section, "k", "2");
    EXPECT_EQ(content, "[" + std::string(section) + "]\r\nk=2\r\n") << section;  // replaced, not a second section
  }
}

}  // namespace
