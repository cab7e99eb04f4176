// find_export through module_get_proc_address: the ordinal-or-name rule on the
// compiled fixture, and the name walk on handmade export directories.
#include <gtest/gtest.h>

#include <functional>

#include "module_loader/in_memory_module.h"
#include "pe_builder.h"

namespace {

class LoadedFixture : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES())); }
  void TearDown() override {
    module->module_free();
    delete_module(module);
  }
  int call(const std::string& name) {
    return reinterpret_cast<int (*)()>(module->module_get_proc_address(name))();
  }
  InMemoryModule* module = new_module();
};

}  // namespace

// The fixture exports, with Base 1: 1 fixture_add, 2 fixture_value_address,
// 3 fixture_value, 4 fixture_pointer, 5 none (0), 6 by ordinal only (answers 6),
// 7 none (0), 8 named "42" (answers 42), 9 Fixture_Upper (77), 10 fixture_call_imports,
// 11 zz_forward (a forwarder to kernel32.Sleep), 12 fixture_last (11). The linker puts
// the forwarder's text among the names, just before "zz_forward", the last: the name
// walk, which takes names end to end, then pairs that text with zz_forward's entry.
TEST_F(LoadedFixture, FoundExportsAreTheirFunctions) {
  struct Case {
    const char* name;
    int result;
  };
  const Case cases[] = {{"6", 6},   {"8", 42},  {"9", 77}, {"Fixture_Upper", 77}, {"12", 11}, {"fixture_last", 11},
                        {"10", 208}, {"fixture_call_imports", 208}};
  for (const Case& c : cases) {
    ASSERT_NE(module->module_get_proc_address(c.name), 0u) << c.name;
    EXPECT_EQ(call(c.name), c.result) << c.name;
  }
  EXPECT_EQ(module->module_get_proc_address("1"), module->module_get_proc_address("fixture_add"));
  auto add = reinterpret_cast<int (*)(int, int)>(module->module_get_proc_address("fixture_add"));
  EXPECT_EQ(add(2, 3), 5);
}

TEST_F(LoadedFixture, MissesAnswerZero) {
  const char* const misses[] = {
      "06", "+6", " 6", "6 ", "\xA3\xB6",  // leading zero, plus, blanks, full-width 6: names
      "0", "-1", "-6", "-0", "-2147483648", "2147483648", "99999999999",  // no such ordinal / a name
      "5", "7",     // zero entries of the export address table
      "13",         // Base + NumberOfFunctions
      "42",         // a decimal name is reached only by its ordinal
      "fixture_upper", "FIXTURE_LAST", "fixture_ADD",  // letter case counts
      "",           // no empty name exported
      "zz_forward", "11", "kernel32.Sleep",  // a forwarder, and its text taken as a name, answer 0
      "no_such_export"};
  for (const char* name : misses) EXPECT_EQ(module->module_get_proc_address(name), 0u) << '"' << name << '"';
}

TEST(PlainDecimal, IsExactlyWhatWritingTheValueGivesBack) {
  struct Case {
    const char* text;
    bool ordinal;
    std::int32_t value;
  };
  const Case cases[] = {{"6", true, 6},           {"0", true, 0},           {"-6", true, -6},
                        {"2147483647", true, INT32_MAX}, {"-2147483648", true, INT32_MIN}, {"2147483648", false, 0},
                        {"06", false, 0},         {"+6", false, 0},         {"-0", false, 0},
                        {"", false, 0},           {"6a", false, 0},         {"-", false, 0}};
  for (const Case& c : cases) {
    std::int32_t value = 0;
    EXPECT_EQ(is_plain_decimal(c.text, value), c.ordinal) << c.text;
    if (c.ordinal) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}

namespace {

// An executable image whose export directory lies at 0x1000: Base 1, three functions
// (0x1400, 0, 0x1500), four names laid end to end at 0x1600 ("", "dup", "dup", "far")
// paired with the indexes 0, 1, 2 and 7. Only the first name pointer is real.
Bytes export_image(std::function<void(Bytes& section)> damage = {}) {
  Bytes section(0x700, 0);
  put_int32(section, 0x10, 1);
  put_int32(section, 0x14, 3);
  put_int32(section, 0x18, 4);
  put_int32(section, 0x1C, 0x1100);
  put_int32(section, 0x20, 0x1200);
  put_int32(section, 0x24, 0x1300);
  put_int32(section, 0x100, 0x1400);
  put_int32(section, 0x104, 0);
  put_int32(section, 0x108, 0x1500);
  put_int32(section, 0x200, 0x1600);
  for (int i = 1; i < 4; ++i) put_int32(section, 0x200 + 4 * i, 0x7FFF0000);
  const std::int16_t indexes[] = {0, 1, 2, 7};
  for (int i = 0; i < 4; ++i) put_int16(section, 0x300 + 2 * i, indexes[i]);
  const char names[] = "\0dup\0dup\0far";
  std::copy(names, names + sizeof names, section.begin() + 0x600);
  if (damage) damage(section);
  PeBuilder builder;
  builder.size_of_image = 0x2000;
  builder.export_rva = 0x1000;
  builder.export_size = 40;
  builder.sections = {{0x1000, 0x1000, 0x700, 0x400, section}};
  return builder.build();
}

struct Lookup {
  const char* name;
  std::uint32_t offset;  // expected address - base; 0 for none
};

void expect_lookups(const Bytes& image, std::initializer_list<Lookup> lookups, const char* what) {
  InMemoryModule* module = new_module();
  ASSERT_TRUE(module->module_load(image)) << what;
  for (const Lookup& lookup : lookups) {
    const std::uint32_t expected = lookup.offset ? module->base + lookup.offset : 0;
    EXPECT_EQ(module->module_get_proc_address(lookup.name), expected) << what << ": \"" << lookup.name << '"';
  }
  module->module_free();
  delete_module(module);
}

}  // namespace

TEST(ExportNameWalk, TakesNamesEndToEndAndTheFirstMatchWithAnEntry) {
  expect_lookups(export_image(),
                 {{"", 0x1400}, {"dup", 0x1500}, {"far", 0}, {"1", 0x1400}, {"2", 0}, {"3", 0x1500}, {"4", 0}},
                 "intact");
}

TEST(ExportNameWalk, DamagedDirectoriesAnswerZero) {
  expect_lookups(export_image([](Bytes& s) { put_int32(s, 0x18, 0x7FFFFFFF); }), {{"nothere", 0}, {"dup", 0x1500}},
                 "names run off the image");
  expect_lookups(export_image([](Bytes& s) { put_int32(s, 0x1C, 0x7FFFFF00); }), {{"1", 0}, {"dup", 0}},
                 "address table outside");
  expect_lookups(export_image([](Bytes& s) { put_int32(s, 0x24, 0x1FFF); }), {{"dup", 0}, {"far", 0}},
                 "ordinal table at the edge");
  expect_lookups(export_image([](Bytes& s) { put_int32(s, 0x20, -4); }), {{"dup", 0}}, "name pointer table outside");
  expect_lookups(export_image([](Bytes& s) { put_int32(s, 0x14, -1); }), {{"1", 0}, {"dup", 0}},
                 "negative function count");
  Bytes no_size = export_image();
  put_int32(no_size, nt_offset(no_size) + 124, 0);
  expect_lookups(no_size, {{"", 0}, {"1", 0}}, "export directory size 0");
  Bytes outside = export_image();
  put_int32(outside, nt_offset(outside) + 120, 0x1FF0);
  expect_lookups(outside, {{"", 0}, {"1", 0}}, "export directory past the image");
}
