// The index that every INI read and write goes through: which section and which line of
// it a name finds, for lookups and for the writes that must change that same line.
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

TEST(IniIndex, FindsTheFirstSectionAndTheFirstKeyOfAName) {
  struct Case { int text; const char* section; const char* key; const char* expected; };
  const Case cases[] = {
      {0, "s", "top", ""},                    // a key before any section belongs to none
      {0, " s ", "K", "1"},                   // [S] before [s]; k before " K "
      {1, "A", "k", "x"},                     // a lone CR ends a line too
      {1, "b", "k", "b"},                     // "[b" is no header: the "k" after it is [A ]'s
      {2, "\x81\x41", "k", "upper"},
      {3, "乙", "坤", ""},                     // "[ 乙 ]" is the same name, and comes second
      {3, "", "", "empty key"},
      {4, "1", "下载地址", "http://a/b?c=d=e"},
      {4, "01", "下载地址", ""},
      {4, "2", "文件名称", ""},                // an empty section ends where the next begins
      {5, "s", "k", ""},
      {6, "only", "k", ""},
  };
  for (const Case& c : cases)
    EXPECT_EQ(IniIndex(TEXTS[c.text]).lookup(c.section, c.key), c.expected)
        << "text " << c.text << ", [" << c.section << "] " << c.key;
}

namespace {

// What changing before into after took out of before: the bytes between the longest
// front and back that the two share.
std::string taken_out(const std::string& before, const std::string& after) {
  std::size_t front = 0, back = 0;
  while (front < before.size() && front < after.size() && before[front] == after[front]) ++front;
  while (back < before.size() - front && back < after.size() - front &&
         before[before.size() - 1 - back] == after[after.size() - 1 - back])
    ++back;
  return before.substr(front, before.size() - front - back);
}

}  // namespace

// A write must change the very line that a lookup reads, whatever the text: the value
// written reads back, and nothing beyond that one line is taken out.
TEST(IniIndex, AWriteChangesTheLineThatLookupsRead) {
  const std::string value = "新值";
  for (std::size_t t = 0; t < std::size(TEXTS); ++t) {
    const std::string text = TEXTS[t];
    for (const std::string section : SECTIONS)
      for (const std::string key : KEYS) {
        // A line break in a name is written as a space, which makes it another name.
        if ((section + key).find_first_of("\r\n") != std::string::npos) continue;
        const std::string written = ini_replace(text, section, key, value);
        const std::string where = "text " + std::to_string(t) + ", [" + section + "] " + key;
        EXPECT_EQ(IniIndex(written).lookup(section, key), value) << where;
        EXPECT_EQ(taken_out(text, written).find_first_of("\r\n"), std::string::npos)
            << where << ": more than one line changed";
      }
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
  EXPECT_EQ(value, long_value.substr(0, INI_VALUE_BUFFER_BYTES - 2));  // 10,239 would cut the last character
}
