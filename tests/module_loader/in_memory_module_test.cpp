// InMemoryModule's operations and their lifecycle on the compiled fixtures.
#include <gtest/gtest.h>

#include <cstring>

#include "module_loader/in_memory_module.h"
#include "pe_builder.h"
#include "tests/virtual_slot.h"

namespace {

class ModuleTest : public ::testing::Test {
 protected:
  // The member initialiser has already created module by now. Clearing the provider's record here
  // lets every test compare entry_count() and reasons() with exact values.
  void SetUp() override { provider().reset(); }
  void TearDown() override {
    // Freeing comes first because deleting an instance leaves its image mapped, as
    // DestroyLeavesTheImageMappedAndCallable checks. A test that already freed its image, or never
    // loaded one, passes through here harmlessly: module_free answers true on an empty instance.
    module->module_free();
    delete_module(module);
  }
  InMemoryModule* module = new_module();
};

int replacement_by_name() { return 500; }
std::uint32_t resolver_context_seen;
// Answering 0 passes an import on to the system's own lookup, so only provider_by_name is replaced
// and ordinal 7 still binds to the real provider. The context is stored on every call, answered or
// not.
std::uint32_t __stdcall replacing_resolver(const char*, const char* function, std::uint32_t context) {
  resolver_context_seen = context;
  return std::strcmp(function, "provider_by_name") == 0 ? reinterpret_cast<std::uint32_t>(replacement_by_name) : 0;
}

}  // namespace

// The slots follow the order in which the virtual functions are declared. Inserting or moving one
// shifts every slot behind it, and this test then fails.
TEST(InMemoryModuleTable, HoldsTheSevenOperationsInSlotOrder) {
  EXPECT_EQ(slot_of(&InMemoryModule::module_destroy), 0);
  EXPECT_EQ(slot_of(&InMemoryModule::module_copy), 1);
  EXPECT_EQ(slot_of(&InMemoryModule::module_load), 2);
  EXPECT_EQ(slot_of(&InMemoryModule::module_free), 3);
  EXPECT_EQ(slot_of(&InMemoryModule::module_get_proc_address), 4);
  EXPECT_EQ(slot_of(&InMemoryModule::module_get_entry_address), 5);
  EXPECT_EQ(slot_of(&InMemoryModule::module_get_base), 6);
}

TEST_F(ModuleTest, EmptyInstanceAnswersZeroAndFreesWithoutCalls) {
  EXPECT_EQ(module->base, 0u);
  EXPECT_EQ(module->module_get_base(), 0u);
  EXPECT_EQ(module->module_get_proc_address("fixture_add"), 0u);
  EXPECT_EQ(module->module_get_entry_address(), 0u);
  EXPECT_TRUE(module->module_free());
  EXPECT_EQ(provider().entry_count(), 0);
}

TEST_F(ModuleTest, LoadAttachesAndFreeDetachesAndReleases) {
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  // The base is kept in a local because module_free sets module->base to 0, while the last check
  // still needs the old address.
  const std::uint32_t base = module->base;
  EXPECT_EQ(module->module_get_base(), base);
  const std::span<const unsigned char> file = FIXTURE_DLL_IMAGE_BYTES();
  EXPECT_EQ(module->module_get_entry_address(),
            base + static_cast<std::uint32_t>(get_int32(file, nt_offset(file) + NT_OFFSET_ENTRY)));
  // The entry point's reasons are the Windows values: 1 for process attach, 0 for process detach.
  EXPECT_EQ(provider().reasons(), std::vector<int>{1});
  EXPECT_TRUE(module->module_free());
  EXPECT_EQ(module->base, 0u);
  EXPECT_EQ(provider().reasons(), (std::vector<int>{1, 0}));
  EXPECT_FALSE(is_image_block(base));
}

TEST_F(ModuleTest, LoadingTheSameBufferAgainDetachesTheFirstImageBeforeTheSecondAttach) {
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  // The 0 in the middle is the held image's detach, made by the second load before it attaches.
  // The detach of the second image comes only in TearDown.
  EXPECT_EQ(provider().reasons(), (std::vector<int>{1, 0, 1}));
  EXPECT_NE(module->base, 0u);
}

TEST_F(ModuleTest, LoadingABadImageOverAHeldOneLeavesNothing) {
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  const std::uint32_t old_base = module->base;
  // One byte less than the 64-byte DOS header. The held image is gone although the new one is
  // refused, so a failed load does not fall back to the old image.
  const Bytes bad(63, 0);
  EXPECT_FALSE(module->module_load(bad));
  EXPECT_EQ(module->base, 0u);
  EXPECT_EQ(provider().reasons(), (std::vector<int>{1, 0}));
  EXPECT_FALSE(is_image_block(old_base));
}

TEST_F(ModuleTest, EntryPointAnsweringZeroFailsTheLoad) {
  EXPECT_FALSE(module->module_load(FIXTURE_ENTRY_ZERO_IMAGE_BYTES()));
  EXPECT_EQ(module->base, 0u);
  EXPECT_EQ(provider().reasons(), (std::vector<int>{1, 0}));
}

TEST_F(ModuleTest, HeadersChangedAfterTheLoadAreReadOnlyInsideTheBlockAndTheFreeStillReleasesIt) {
  // The image's own code may write its headers; what it wrote decides only whether the
  // lookups find anything and whether the detach call is made.
  const std::span<const unsigned char> file = FIXTURE_DLL_IMAGE_BYTES();
  const std::int32_t nt = nt_offset(file);
  struct Case {
    const char* name;
    std::int32_t offset, value;
    bool headers_recognised;
  };
  // Each value is written as four little-endian bytes over the mapped headers. The first four
  // cases hide the NT headers, so the entry point cannot be found and the reasons stay {1}. The
  // last one damages only the export entry at NT headers + 120, so the detach is still made and
  // the reasons are {1, 0}.
  const Case cases[] = {
      {"e_magic", 0, 0x5959, false},
      {"e_lfanew past the block", 60, 0x7FFF0000, false},
      {"e_lfanew negative", 60, -0x100, false},
      {"PE signature", nt, 0x4559, false},
      {"export directory past the block", nt + 120, 0x7FFF0000, true},
  };
  for (const Case& c : cases) {
    provider().reset();
    ASSERT_TRUE(module->module_load(file)) << c.name;
    const std::uint32_t base = module->base;
    std::memcpy(reinterpret_cast<unsigned char*>(base + c.offset), &c.value, 4);
    EXPECT_EQ(module->module_get_proc_address("fixture_add"), 0u) << c.name;
    EXPECT_EQ(module->module_get_proc_address("1"), 0u) << c.name;
    EXPECT_TRUE(module->module_free()) << c.name;
    EXPECT_EQ(module->base, 0u) << c.name;
    EXPECT_FALSE(is_image_block(base)) << c.name;
    EXPECT_EQ(provider().reasons(), c.headers_recognised ? (std::vector<int>{1, 0}) : std::vector<int>{1}) << c.name;
  }
}

TEST_F(ModuleTest, EntryAddressIsZeroWhenTheNtHeadersLieOutsideTheBlock) {
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  const std::int32_t far = 0x7FFF0000;
  std::memcpy(reinterpret_cast<unsigned char*>(module->base + 60), &far, 4);
  EXPECT_EQ(module->module_get_entry_address(), 0u);
}

TEST_F(ModuleTest, DestroyLeavesTheImageMappedAndCallable) {
  // A separate instance, since the fixture's own must stay empty for TearDown. The copy shares the
  // base without a second attach, and after both are deleted no instance holds the block, so the
  // test unloads it by its address.
  InMemoryModule* held = new_module();
  ASSERT_TRUE(held->module_load(FIXTURE_DLL_IMAGE_BYTES()));
  const std::uint32_t base = held->base;
  auto add = reinterpret_cast<int (*)(int, int)>(held->module_get_proc_address("fixture_add"));
  InMemoryModule* copy = held->module_copy();
  EXPECT_EQ(copy->base, base);
  delete_module(copy);
  delete_module(held);
  ASSERT_NE(add, nullptr);
  EXPECT_EQ(add(20, 22), 42);
  EXPECT_TRUE(is_image_block(base));
  EXPECT_EQ(provider().reasons(), std::vector<int>{1});
  EXPECT_TRUE(unload_pe_image(base));
}

TEST_F(ModuleTest, ResolverAndContextReachTheMapping) {
  resolver_context_seen = 0;
  ASSERT_TRUE(module->module_load(FIXTURE_DLL_IMAGE_BYTES(), replacing_resolver, 77));
  EXPECT_EQ(resolver_context_seen, 77u);
  auto call_imports = reinterpret_cast<int (*)()>(module->module_get_proc_address("fixture_call_imports"));
  ASSERT_NE(call_imports, nullptr);
  EXPECT_EQ(call_imports(), 500 + 107);  // by name from the resolver, ordinal 7 from the system
}

TEST_F(ModuleTest, ExecutableImageIsHeldAndFreedWithoutEntryCalls) {
  ASSERT_TRUE(module->module_load(FIXTURE_EXE_IMAGE_BYTES()));
  EXPECT_TRUE(module->module_free());
  EXPECT_EQ(provider().entry_count(), 0);
}
