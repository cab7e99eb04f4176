// The skin call: what the kit receives, what the program keeps, and the kits that are
// missing or have no export.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "platform/embedded_data.h"
#include "skin/skin.h"

// Loads different kit images into a module made anew for each test, then makes the skin call,
// which reaches the kit through an exported function. The fake kit records how often it was called
// and the last ten values it received. The fixture reads that record through two further exports,
// so a test can compare what arrived with what the program kept in skin_data and skin_arg_1 to
// skin_arg_3. The fake kit must be loaded before its record can be read.
DECLARE_EMBEDDED_DATA(SKIN_ENGINE_DLL_IMAGE)
DECLARE_EMBEDDED_DATA(SKIN_FILE_DATA)
DECLARE_EMBEDDED_DATA(FAKE_SKIN_KIT_IMAGE)
DECLARE_EMBEDDED_DATA(NO_EXPORT_KIT_IMAGE)

namespace {

class SkinCall : public ::testing::Test {
 protected:
  void SetUp() override {
    skin_module = new_module();
    ByteBuffer().swap(skin_data);
    // -1 differs from the 0 that attach_skin leaves, so a call that stored nothing would show.
    skin_arg_1 = skin_arg_2 = skin_arg_3 = -1;
  }
  void TearDown() override {
    skin_module->module_free();
    delete_module(skin_module);
    skin_module = nullptr;
  }
  int calls() { return *record<int* (*)()>("fake_kit_record")(); }
  std::vector<int> last_values() {
    const int* values = record<int* (*)()>("fake_kit_values")();
    return {values, values + 10};
  }
  template <typename F>
  F record(const char* name) {
    // The address is cast without a check, so the loaded kit must export this name and F must
    // match its signature.
    return reinterpret_cast<F>(skin_module->module_get_proc_address(name));
  }
};

// The kit records plain ints, so an address is narrowed to int before it is compared.
int address_of(const void* data) { return static_cast<int>(reinterpret_cast<std::uintptr_t>(data)); }

}  // namespace

TEST_F(SkinCall, KitReceivesTheBuiltInSkinItselfAndTheProgramKeepsOneCopy) {
  ASSERT_TRUE(skin_module->module_load(FAKE_SKIN_KIT_IMAGE_BYTES()));
  attach_skin();
  attach_skin();
  EXPECT_EQ(calls(), 2);
  const std::vector<int> expected = {address_of(SKIN_FILE_DATA), static_cast<int>(SKIN_FILE_DATA_SIZE), 0, 0, 0, 0,
                                     0, 0, 0, 0};
  EXPECT_EQ(last_values(), expected);
  ASSERT_EQ(skin_data.size(), SKIN_FILE_DATA_SIZE);
  EXPECT_EQ(std::memcmp(skin_data.data(), SKIN_FILE_DATA, SKIN_FILE_DATA_SIZE), 0);
  // The kit was given the address of the embedded bytes, while skin_data must hold equal bytes at
  // another address.
  EXPECT_NE(static_cast<const void*>(skin_data.data()), static_cast<const void*>(SKIN_FILE_DATA));
  EXPECT_EQ(skin_arg_1, 0);
  EXPECT_EQ(skin_arg_2, 0);
  EXPECT_EQ(skin_arg_3, 0);
}

TEST_F(SkinCall, TextAndValuesArriveInOrderAndTheKitsResultIsReturned) {
  ASSERT_TRUE(skin_module->module_load(FAKE_SKIN_KIT_IMAGE_BYTES()));
  const ByteBuffer data = {'.', 'S', 'H', 'E', 9};
  const std::string text = "password";
  EXPECT_EQ(call_skin_attach_res(data, text, 7, -8, 9), 0x5C1);
  // The second value is the size of data: four characters and the 9 make 5.
  const std::vector<int> expected = {address_of(data.data()), 5, address_of(text.data()), 7, -8, 9, 0, 0, 0, 0};
  EXPECT_EQ(last_values(), expected);
  EXPECT_EQ(skin_data, data);
  EXPECT_EQ(skin_arg_1, 7);
  EXPECT_EQ(skin_arg_2, -8);
  EXPECT_EQ(skin_arg_3, 9);
  EXPECT_EQ(call_skin_attach_res({}), 0x5C1);
  EXPECT_EQ(last_values()[0], 0);  // no buffer: address 0
  EXPECT_EQ(last_values()[1], 0);
  EXPECT_TRUE(skin_data.empty());
}

TEST_F(SkinCall, WithoutAKitOrItsExportNothingIsCalled) {
  struct Case {
    const char* name;
    std::span<const unsigned char> kit;
    bool loads;
  };
  ByteBuffer damaged(SKIN_ENGINE_DLL_IMAGE, SKIN_ENGINE_DLL_IMAGE + SKIN_ENGINE_DLL_IMAGE_SIZE);
  // Spoils the second byte of a copy, because the embedded image itself is needed intact by the
  // last test.
  damaged[1] = 'X';
  const Case cases[] = {{"kit without the export", NO_EXPORT_KIT_IMAGE_BYTES(), true},
                        {"damaged kit image", damaged, false},
                        {"nothing loaded", {}, false}};
  for (const Case& c : cases) {
    EXPECT_EQ(skin_module->module_load(c.kit), c.loads) << c.name;
    // The result is 0, yet the data and the arguments are still stored for the program.
    EXPECT_EQ(call_skin_attach_res(SKIN_FILE_DATA_BYTES(), "", 1, 2, 3), 0) << c.name;
    EXPECT_EQ(skin_data.size(), SKIN_FILE_DATA_SIZE) << c.name;
    EXPECT_EQ(skin_arg_3, 3) << c.name;
    // Each case must start unloaded; TearDown then frees the module once more, after the last
    // case.
    skin_module->module_free();
  }
}

TEST_F(SkinCall, BuiltInKitIsMappedWithItsExport) {
  load_skin_engine_dll();
  EXPECT_NE(skin_module->base, 0u);
  EXPECT_NE(skin_module->module_get_proc_address("SkinH_AttachRes"), 0u);
}
