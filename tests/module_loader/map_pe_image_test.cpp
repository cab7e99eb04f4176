// map_pe_image on handmade images (header checks, sizes, copies, relocations, imports)
// and on the compiled fixtures (entry calls, relocation of real code and data).
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "module_loader/in_memory_module.h"
#include "module_loader/pe_image.h"
#include "pe_builder.h"

namespace {

// Keeps an address range taken so that a mapping cannot get its preferred base.
class OccupiedRange {
 public:
  // The range is reserved but not committed, which is enough to make another allocation at that
  // address fail. If something else already holds it, VirtualAlloc returns null and held() is
  // false, so tests assert held() before they rely on landing elsewhere.
  OccupiedRange(std::uint32_t address, std::uint32_t size)
      : block_(VirtualAlloc(reinterpret_cast<void*>(address), size, MEM_RESERVE, PAGE_NOACCESS)) {}
  ~OccupiedRange() {
    // MEM_RELEASE requires size 0 and gives back the whole reservation.
    if (block_) VirtualFree(block_, 0, MEM_RELEASE);
  }
  bool held() const { return block_ != nullptr; }

 private:
  void* block_;
};

// Byte i is seed + 7 * i modulo 256, so seed 3 gives 3, 10, 17 and so on. Neighbouring bytes
// differ and the sequence repeats only after 256 bytes, which makes data copied to a slightly
// wrong place show up in a comparison.
Bytes pattern(std::size_t length, unsigned char seed) {
  Bytes bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<unsigned char>(seed + i * 7);
  return bytes;
}

// Bases are 32-bit integers throughout, so turning one back into a pointer relies on a 32-bit
// process.
const unsigned char* at(std::uint32_t base, std::uint32_t offset) {
  return reinterpret_cast<const unsigned char*>(base + offset);
}

bool all_zero(std::uint32_t base, std::uint32_t offset, std::size_t length) {
  for (std::size_t i = 0; i < length; ++i)
    if (at(base, offset)[i] != 0) return false;
  return true;
}

}  // namespace

TEST(AlignUp, RoundsUpToMultiplesIncludingNegativeValues) {
  struct Case {
    std::int32_t value, alignment, expected;
  };
  // The 10, 3 case rules out a bit mask that works only for powers of two. Negative values round
  // towards zero, -0x1001 to -0x1000, and 0x7FFFFFFF wraps round to INT32_MIN instead of stopping
  // at the largest value.
  const Case cases[] = {{0, 0x1000, 0},          {1, 0x1000, 0x1000},        {0x1000, 0x1000, 0x1000},
                        {0x1001, 0x1000, 0x2000}, {-1, 0x1000, 0},            {-0x1000, 0x1000, -0x1000},
                        {-0x1001, 0x1000, -0x1000}, {7, 1, 7},                {10, 3, 12},
                        {0x7FFFFFFF, 0x1000, INT32_MIN}};
  for (const Case& c : cases) EXPECT_EQ(align_up(c.value, c.alignment), c.expected) << c.value << " " << c.alignment;
}

TEST(MapPeImage, HeaderChecksRefuseDamagedImagesAndLeaveNoBlock) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool accepted;
  };
  // Turns a change to the builder into a function that makes the image. Each call starts from a
  // fresh PeBuilder, so no case sees another's settings.
  auto image = [](std::function<void(PeBuilder&)> change) {
    // The change is captured by copy because the parameter is gone by the time the loop calls
    // make.
    return [change] {
      PeBuilder builder;
      change(builder);
      return builder.build();
    };
  };
  auto no_change = [](PeBuilder&) {};
  // With the NT headers at 64, the section table starts at 64 + 248 = 312 and grows by 40 bytes
  // per section; the exact-length cases end right there. Characteristics 0x2000 marks a DLL but
  // lacks the executable flag 0x0002, which 0x2002 has.
  const Case cases[] = {
      {"63 bytes", [] { Bytes b(63); b[0] = 'M', b[1] = 'Z'; return b; }, false},
      {"64 bytes, no room for the NT headers", [] { Bytes b(64); b[0] = 'M', b[1] = 'Z'; b[60] = 64; return b; }, false},
      {"exact length, no sections", image(no_change), true},
      {"exact length, two sections without raw data", image([](PeBuilder& b) {
         // A section lists its virtual size, address, raw size, file offset and raw bytes. These
         // two take up address space but have nothing to copy, so the file may end with the
         // section table.
         b.sections = {{0x100, 0x1000, 0, 0, {}}, {0x100, 0x2000, 0, 0, {}}};
       }), true},
      {"one byte short of the section table", [] {
         PeBuilder b;
         b.sections = {{0x100, 0x1000, 0, 0, {}}};
         Bytes bytes = b.build();
         // One section needs 64 + 248 + 40 = 352 bytes of headers; removing the last leaves 351.
         bytes.pop_back();
         return bytes;
       }, false},
      {"wrong e_magic", [] { Bytes b = PeBuilder().build(); b[1] = 'Y'; return b; }, false},
      {"wrong signature", [] { Bytes b = PeBuilder().build(); b[64 + 2] = 1; return b; }, false},
      {"not an executable image", image([](PeBuilder& b) { b.characteristics = 0x2000; }), false},
      {"negative e_lfanew", [] { Bytes b = PeBuilder().build(); put_int32(b, 60, -8); return b; }, false},
      {"e_lfanew past the end", [] { Bytes b = PeBuilder().build(); put_int32(b, 60, 0x10000); return b; }, false},
      {"NumberOfSections 0x8000", image([](PeBuilder& b) { b.number_of_sections = INT16_MIN; }), false},
      {"SectionAlignment 0", image([](PeBuilder& b) { b.section_alignment = 0; }), false},
      {"SectionAlignment negative", image([](PeBuilder& b) { b.section_alignment = -0x1000; }), false},
      {"SizeOfImage 0, no sections", image([](PeBuilder& b) { b.size_of_image = 0; }), false},
      {"SizeOfImage negative", image([](PeBuilder& b) { b.size_of_image = -0x1000; }), false},
      {"SizeOfImage below the headers", image([](PeBuilder& b) { b.e_lfanew = 0x1000; }), false},
      {"SizeOfImage too large to allocate", image([](PeBuilder& b) { b.size_of_image = 0x7FFFF000; }), false},
      {"raw data past the buffer's end", image([](PeBuilder& b) { b.sections = {{0x200, 0x1000, 0x200, 0x400, {}}}; }), false},
      {"raw data at a negative offset", image([](PeBuilder& b) { b.sections = {{0x200, 0x1000, 0x10, -0x10, {}}}; }), false},
      {"raw data for a negative address", [] {
         PeBuilder b;
         // The 16 raw bytes really are in the file at 0x200, so only the negative address can be
         // the reason for the refusal.
         b.sections = {{0x10, -0x1000, 0x10, 0x200, pattern(0x10, 1)}};
         return b.build();
       }, false},
      {"DLL entry point past the image", image([](PeBuilder& b) { b.characteristics = 0x2002, b.entry = 0x5000; }), false},
      {"DLL without an entry point", image([](PeBuilder& b) { b.characteristics = 0x2002, b.entry = 0; }), true},
  };
  for (const Case& c : cases) {
    // The count is compared again after an accepted image is released, so one check covers both
    // outcomes: a refusal must clean up after itself and a release must give the block back.
    const int blocks_before = count_image_blocks();
    const Bytes bytes = c.make();
    const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
    EXPECT_EQ(base != 0, c.accepted) << c.name;
    if (base) {
      EXPECT_NE(release_image_memory(base), 0) << c.name;
    }
    EXPECT_EQ(count_image_blocks(), blocks_before) << c.name;
  }
}

TEST(MapPeImage, WithoutSectionsCopiesOnlyTheHeadersIntoSizeOfImage) {
  PeBuilder builder;
  builder.size_of_image = 0x3000;
  Bytes bytes = builder.build();
  // None of these 64 bytes is zero, so even one of them copied behind the headers would break the
  // all_zero check below.
  const Bytes trailing = pattern(64, 0x80);  // beyond the headers: not copied
  bytes.insert(bytes.end(), trailing.begin(), trailing.end());
  const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(std::memcmp(at(base, 0), bytes.data(), builder.header_span()), 0);
  EXPECT_TRUE(all_zero(base, builder.header_span(), trailing.size()));
  EXPECT_EQ(block_size(base), 0x3000u);
  release_image_memory(base);
}

TEST(MapPeImage, SectionsAreSizedAndCopiedByTheirRawAndVirtualExtents) {
  struct Case {
    const char* name;
    TestSection section;
    std::uint32_t expected_block;
    bool copied;
  };
  // The block must reach the section's larger extent, rounded up. Raw data of 0x1800 at 0x1000
  // ends at 0x2800 and needs 0x3000; a virtual size of 0x2800 ends at 0x3800 and needs 0x4000. In
  // the last case the file holds 0x100 bytes, but the header's raw size of 0 decides that they are
  // not copied.
  const Case cases[] = {
      {"raw data longer than the virtual size", {0x10, 0x1000, 0x1800, 0x400, pattern(0x1800, 3)}, 0x3000, true},
      {"no raw data, virtual end past SizeOfImage", {0x2800, 0x1000, 0, 0, {}}, 0x4000, false},
      {"raw size 0 with data in the file", {0x100, 0x1000, 0, 0x400, pattern(0x100, 5)}, 0x2000, false},
  };
  for (const Case& c : cases) {
    PeBuilder builder;
    builder.sections = {c.section};
    const Bytes bytes = builder.build();
    const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
    ASSERT_NE(base, 0u) << c.name;
    EXPECT_EQ(block_size(base), c.expected_block) << c.name;
    // Covers whichever is longer, the bytes lying in the file or the virtual size, so stray data
    // anywhere in the section would be found. With no raw bytes it is the virtual size, 0x2800 in
    // the second case.
    const std::size_t length = std::max<std::size_t>(c.section.raw.size(), c.section.virtual_size);
    if (c.copied)
      EXPECT_EQ(std::memcmp(at(base, c.section.virtual_address), c.section.raw.data(), c.section.raw.size()), 0) << c.name;
    else
      EXPECT_TRUE(all_zero(base, c.section.virtual_address, length)) << c.name;
    release_image_memory(base);
  }
}

TEST(MapPeImage, SectionAtAddressZeroIsNotCopiedOverTheHeaders) {
  PeBuilder builder;
  // Copied to address 0, these 0x100 bytes would replace the DOS header and the start of the NT
  // headers. The image is accepted all the same; only the copy is skipped.
  builder.sections = {{0x100, 0, 0x100, 0x400, pattern(0x100, 9)}};
  const Bytes bytes = builder.build();
  const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(std::memcmp(at(base, 0), bytes.data(), builder.header_span()), 0);
  EXPECT_TRUE(all_zero(base, builder.header_span(), 0x100));
  release_image_memory(base);
}

namespace {

// An image with a value at 0x1010 that one HIGHLOW entry relocates, and a relocation
// section at 0x2000 whose blocks each case writes.
struct RelocationImage {
  // Points 0x1234 bytes into an image at the builder's preferred base 0x10000000, so after
  // relocation it must equal the real base + 0x1234.
  static constexpr std::int32_t VALUE = 0x10001234;
  PeBuilder builder;
  // The directory size is passed separately from the blocks, so that a case can declare a size
  // that does not match them, such as 0.
  RelocationImage(const Bytes& blocks, std::int32_t directory_size) {
    Bytes data(0x20, 0);
    put_int32(data, 0x10, VALUE);
    builder.size_of_image = 0x3000;
    builder.relocation_rva = 0x2000;
    builder.relocation_size = directory_size;
    builder.sections = {{0x20, 0x1000, 0x20, 0x400, data},
                        {static_cast<std::int32_t>(blocks.size()), 0x2000, static_cast<std::int32_t>(blocks.size()),
                         0x600, blocks}};
  }
};

// The size is written as given and never worked out, which is how damaged blocks are made. A
// correct one is 8 + 2 per entry: 10 for one entry, 16 for four. An entry holds its type in the
// top 4 bits and an offset in the low 12, so 0x3010 is type 3, HIGHLOW, at address + 0x10.
Bytes block(std::int32_t address, std::int32_t size, std::vector<std::uint16_t> entries) {
  Bytes bytes;
  put_int32(bytes, 0, address);
  put_int32(bytes, 4, size);
  for (std::size_t i = 0; i < entries.size(); ++i) put_int16(bytes, 8 + 2 * i, static_cast<std::int16_t>(entries[i]));
  return bytes;
}

Bytes concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

}  // namespace

TEST(MapPeImage, RelocationWalkAppliesHighLowEntriesAndEndsOnDamagedBlocks) {
  // At the preferred base the delta would be 0, and a relocated value could not be told from an
  // untouched one.
  OccupiedRange preferred(0x10000000, 0x10000);
  ASSERT_TRUE(preferred.held());
  // 0x3010 hits the value at 0x1000 + 0x10. 0xA010 names the same place with type 10, so treating
  // it as HIGHLOW would add the delta twice.
  const Bytes good = block(0x1000, 16, {0x3010, 0x0000, 0xA010, 0x0FFF});  // HIGHLOW, padding, other types
  const Bytes end = block(0, 0, {});
  struct Case {
    const char* name;
    Bytes blocks;
    std::int32_t directory_size;
    bool relocated;
  };
  // Damaged blocks do not refuse the image: every case must map, and only the value tells how far
  // the walk got. A size of 0 would never advance, and 4 is less than the block's own 8-byte
  // header. Entries applied before the damage stay applied. Without a closing block, only zero
  // bytes follow the good one in the image.
  const Case cases[] = {
      {"one block and the closing block", concat({good, end}), 24, true},
      {"directory size 0", concat({good, end}), 0, false},
      {"SizeOfBlock 0", concat({block(0x1000, 0, {0x3010}), end}), 24, false},
      {"SizeOfBlock 4", concat({block(0x1000, 4, {0x3010}), end}), 24, false},
      {"SizeOfBlock past the image", concat({block(0x1000, 0x2000, {0x3010}), end}), 24, false},
      {"good block, then a block of size 0", concat({good, block(0x1000, 0, {0x3010})}), 24, true},
      {"good block, no closing block", good, 16, true},
      {"target past the image", concat({block(0x7FFFF000, 10, {0x3010}), end}), 24, false},
  };
  for (const Case& c : cases) {
    RelocationImage image(c.blocks, c.directory_size);
    const Bytes bytes = image.builder.build();
    const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
    ASSERT_NE(base, 0u) << c.name;
    ASSERT_NE(base, 0x10000000u) << c.name;
    // The subtraction is unsigned and the result read as signed, so a lower base gives a negative
    // delta. At 0x00400000 it is -0x0FC00000, and the expected value becomes 0x00401234.
    const std::int32_t delta = static_cast<std::int32_t>(base - 0x10000000u);
    const std::int32_t expected = c.relocated ? RelocationImage::VALUE + delta : RelocationImage::VALUE;
    EXPECT_EQ(get_int32({at(base, 0), 0x3000}, 0x1010), expected) << c.name;
    release_image_memory(base);
  }
}

namespace {

// An image whose one copied section (or relocation) lands on its own headers, taken
// as the lookups and the free read them after the mapping.
Bytes int32_bytes(std::int32_t value) {
  Bytes bytes;
  put_int32(bytes, 0, value);
  return bytes;
}

// The raw bytes lie at file offset 0x400, clear of the headers in the file, and meet them only
// when the mapping copies the section to address. With one section the headers fill 0 to 351.
Bytes header_rewriting_image(std::int32_t address, const Bytes& raw) {
  PeBuilder builder;
  builder.sections = {{static_cast<std::int32_t>(raw.size()), address, static_cast<std::int32_t>(raw.size()), 0x400, raw}};
  return builder.build();
}

// Export directory entry 0 (at NT headers + 120) pointing past the block, and the
// section's own header (at NT headers + 248) claiming a size far beyond SizeOfImage,
// so that a size taken from the mapped section table would let the read through.
Bytes export_directory_past_the_block() {
  // The section covers 184 to 351, from the export directory entry to the end of its own header:
  // 168 bytes. An offset from the NT headers therefore becomes that offset - 120 within raw.
  const std::int32_t from = 64 + 120, to = 64 + 248 + 40;
  Bytes raw(static_cast<std::size_t>(to - from), 0);
  // The export directory is put at 0x20000, outside the block but below the false virtual size of
  // 0x40000 written two lines further down.
  put_int32(raw, 0, 0x20000);
  put_int32(raw, 4, 0x100);
  put_int32(raw, 248 - 120 + 8, 0x40000);
  // Address, raw size and file offset are written back with the values they already had, so the
  // virtual size is the only field of the section header that changes.
  put_int32(raw, 248 - 120 + 12, from);
  put_int32(raw, 248 - 120 + 16, to - from);
  put_int32(raw, 248 - 120 + 20, 0x400);
  return header_rewriting_image(from, raw);
}

// A relocation block at address 1 whose HIGHLOW entry at offset 0x3B adds the load
// delta to e_lfanew.
Bytes relocation_patching_e_lfanew() {
  // The target is 1 + 0x3B = 0x3C, the place of e_lfanew. Block address 1 reaches the headers
  // while staying distinct from the 0 of the closing block.
  const Bytes blocks = concat({block(1, 10, {0x303B}), block(0, 0, {})});
  PeBuilder builder;
  builder.relocation_rva = 0x1000;
  builder.relocation_size = static_cast<std::int32_t>(blocks.size());
  builder.size_of_image = 0x2000;
  builder.sections = {{static_cast<std::int32_t>(blocks.size()), 0x1000, static_cast<std::int32_t>(blocks.size()), 0x400, blocks}};
  return builder.build();
}

}  // namespace

TEST(MapPeImage, SectionsAndRelocationsThatWouldRewriteTheHeadersAreRefused) {
  OccupiedRange preferred(0x10000000, 0x10000);  // the relocation case must land away
  ASSERT_TRUE(preferred.held());
  struct Case {
    const char* name;
    Bytes image;
  };
  // Each section overlaps the headers by a few bytes or just one. The case at 64 + 248 + 39 = 351
  // is the exact limit: it hits the last header byte, while the section at 352 after the loop must
  // be accepted.
  const Case cases[] = {
      {"section at 0x3C over e_lfanew", header_rewriting_image(0x3C, int32_bytes(0x7FFF0000))},
      {"section over NumberOfSections", header_rewriting_image(64 + 6, {0xFF, 0x7F})},
      {"section over the export directory, sized beyond SizeOfImage", export_directory_past_the_block()},
      {"section over the PE signature", header_rewriting_image(64, {'X', 'X', 0, 0})},
      {"section ending on the section table's last byte", header_rewriting_image(64 + 248 + 39, {0})},
      {"relocation at address 1, offset 0x3B, onto e_lfanew", relocation_patching_e_lfanew()},
  };
  for (const Case& c : cases) {
    const int blocks_before = count_image_blocks();
    InMemoryModule* module = new_module();
    EXPECT_FALSE(module->module_load(c.image)) << c.name;
    if (module->base) {  // what a wrongly accepted image then does
      const std::uint32_t base = module->base, size = block_size(base);
      for (const char* name : {"x", "1"}) {
        const std::uint32_t address = module->module_get_proc_address(name);
        EXPECT_TRUE(address == 0 || (address >= base && address < base + size)) << c.name;
      }
      // The free has to come before delete_module, which leaves the image mapped; otherwise one
      // wrongly accepted image would also upset the block counts of the cases after it.
      EXPECT_TRUE(module->module_free()) << c.name;
    }
    delete_module(module);
    EXPECT_EQ(count_image_blocks(), blocks_before) << c.name;
  }
  // A section right after the section table is the ordinary case.
  const std::uint32_t base = map_pe_image(header_rewriting_image(64 + 248 + 40, {1, 2, 3, 4}), nullptr, 0);
  EXPECT_NE(base, 0u);
  if (base) release_image_memory(base);
}

TEST(MapPeImage, RelocationsRunAlsoAtThePreferredBase) {
  RelocationImage image(concat({block(0x1000, 10, {0x3010}), block(0, 0, {})}), 18);
  // The builder produces bytes only in build(), so the preferred base can still be changed here.
  // Nothing occupies the new one, and the test takes whichever base it gets: at 0x20000000 the
  // delta is 0 and the value must stay 0x10001234.
  image.builder.image_base = 0x20000000;
  const Bytes bytes = image.builder.build();
  const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
  ASSERT_NE(base, 0u);
  const std::int32_t delta = static_cast<std::int32_t>(base - 0x20000000u);
  EXPECT_EQ(get_int32({at(base, 0), 0x3000}, 0x1010), RelocationImage::VALUE + delta);
  release_image_memory(base);
}

namespace {

// The strings are copies, so the records can be read whatever becomes of the text the resolver was
// handed.
struct ResolverCall {
  std::string library, function;
  std::uint32_t context;
};
std::vector<ResolverCall> resolver_calls;
std::string resolver_supplies;  // the one function the resolver answers for
// Only compared with what ends up in the import slot and never called, so it need not point to
// code.
constexpr std::uint32_t RESOLVER_ADDRESS = 0x12345678;

std::uint32_t __stdcall recording_resolver(const char* library, const char* function, std::uint32_t context) {
  // Recorded before the answer is chosen, so requests that the resolver turns down are counted as
  // well.
  resolver_calls.push_back({library, function, context});
  return resolver_supplies == function ? RESOLVER_ADDRESS : 0;
}

// An import section at 0x2000: one descriptor per library, then for each library its
// import address table, its name and its hint/name entries. "#n" imports ordinal n.
struct ImportLibrary {
  std::string name;
  std::vector<std::string> functions;
};

struct ImportImage {
  PeBuilder builder;
  // Indexed by library, then by function. Tests read the bound address there after the mapping, or
  // change the thunk in the file before it.
  std::vector<std::vector<std::int32_t>> slots;  // RVA of each function's slot

  explicit ImportImage(const std::vector<ImportLibrary>& libraries) {
    const std::int32_t rva = 0x2000;
    Bytes raw;
    // The cursor is an offset within the section and starts behind the descriptors, 20 bytes each
    // plus an all-zero one that ends the list. For one library with GetTickCount it runs so: table
    // at 40, library name at 48, hint/name entry at 61, hence a thunk of 0x203D in the slot at
    // 0x2028.
    std::size_t cursor = 20 * (libraries.size() + 1);
    for (std::size_t i = 0; i < libraries.size(); ++i) {
      const ImportLibrary& library = libraries[i];
      const std::size_t table = cursor;
      cursor += 4 * (library.functions.size() + 1);
      const std::size_t name = cursor;
      put_text(raw, name, library.name);
      cursor += library.name.size() + 1;
      slots.emplace_back();
      for (std::size_t k = 0; k < library.functions.size(); ++k) {
        const std::string& function = library.functions[k];
        std::int32_t thunk;
        if (function[0] == '#') {
          // The top bit marks an import by ordinal, so "#7" becomes 0x80000007.
          thunk = static_cast<std::int32_t>(0x80000000u | std::stoul(function.substr(1)));
        } else {
          thunk = static_cast<std::int32_t>(rva + cursor);
          // The two bytes before the text are the hint and stay 0. Together with the closing zero
          // they make the 3 added to the cursor.
          put_text(raw, cursor + 2, function);
          cursor += function.size() + 3;
        }
        put_int32(raw, table + 4 * k, thunk);
        slots.back().push_back(static_cast<std::int32_t>(rva + table + 4 * k));
      }
      put_int32(raw, table + 4 * library.functions.size(), 0);
      // Offset 12 of a descriptor is the library name and 16 the import address table. The
      // separate lookup table at offset 0 stays 0, so the address table has to supply the thunks
      // before the mapping overwrites them.
      put_int32(raw, 20 * i + 12, static_cast<std::int32_t>(rva + name));
      put_int32(raw, 20 * i + 16, static_cast<std::int32_t>(rva + table));
    }
    raw.resize(std::max<std::size_t>(raw.size(), 20 * (libraries.size() + 1)));
    builder.size_of_image = 0x3000;
    builder.import_rva = rva;
    builder.import_size = static_cast<std::int32_t>(20 * (libraries.size() + 1));
    builder.sections = {{0x1000, rva, static_cast<std::int32_t>(raw.size()), 0x400, raw}};
  }
};

// GetModuleHandleA finds only libraries that are already loaded and does not load any, which
// kernel32.dll satisfies in every Windows process.
std::uint32_t system_function(const char* library, const char* function) {
  return reinterpret_cast<std::uint32_t>(GetProcAddress(GetModuleHandleA(library), function));
}

}  // namespace

TEST(MapPeImage, ImportsByNameAndOrdinalAskTheResolverFirst) {
  provider();  // keeps fixture_provider.dll loaded
  ImportImage image({{"kernel32.dll", {"GetCurrentProcessId", "GetTickCount"}}, {"fixture_provider.dll", {"#7"}}});
  const Bytes bytes = image.builder.build();
  resolver_calls.clear();
  // kernel32.dll exports this function too, so finding the resolver's address in its slot proves
  // that the resolver was asked before the system.
  resolver_supplies = "GetTickCount";
  const std::uint32_t base = map_pe_image(bytes, recording_resolver, 0xC0FFEE);
  ASSERT_NE(base, 0u);
  const std::span<const unsigned char> mapped(at(base, 0), 0x3000);
  EXPECT_EQ(static_cast<std::uint32_t>(get_int32(mapped, image.slots[0][0])),
            system_function("kernel32.dll", "GetCurrentProcessId"));
  EXPECT_EQ(static_cast<std::uint32_t>(get_int32(mapped, image.slots[0][1])), RESOLVER_ADDRESS);
  EXPECT_EQ(static_cast<std::uint32_t>(get_int32(mapped, image.slots[1][0])), provider().by_ordinal_seven);
  // One call per import, including the two that the system ends up supplying. An ordinal reaches
  // the resolver as decimal text, "7".
  ASSERT_EQ(resolver_calls.size(), 3u);
  EXPECT_EQ(resolver_calls[0].library, "kernel32.dll");
  EXPECT_EQ(resolver_calls[0].function, "GetCurrentProcessId");
  EXPECT_EQ(resolver_calls[2].library, "fixture_provider.dll");
  EXPECT_EQ(resolver_calls[2].function, "7");
  for (const ResolverCall& call : resolver_calls) EXPECT_EQ(call.context, 0xC0FFEEu);
  release_image_memory(base);
}

// An export of this test program itself: what a lookup with no module would find.
extern "C" __declspec(dllexport) int loader_test_own_export() { return 1; }

// A library that cannot be loaded has nothing to give but what the resolver supplies;
// the system must not be asked without a module, which would answer from the program's
// own exports.
TEST(MapPeImage, ALibraryThatCannotBeLoadedHasOnlyWhatTheResolverSupplies) {
  const char* own = "loader_test_own_export";
  ASSERT_NE(GetProcAddress(GetModuleHandleA(nullptr), own), nullptr) << "the test program must export it";
  ImportImage image({ImportLibrary{"no_such_library_here.dll", {own}}});
  const Bytes bytes = image.builder.build();
  struct Case { const char* what; std::string supplied; bool accepted; };
  const Case cases[] = {
      {"no resolver's answer", "", false},
      {"the resolver answers another function", "SomethingElse", false},
      {"the resolver answers it", own, true},
  };
  for (const Case& c : cases) {
    resolver_calls.clear();
    resolver_supplies = c.supplied;
    const int blocks_before = count_image_blocks();
    const std::uint32_t base = map_pe_image(bytes, recording_resolver, 0);
    EXPECT_EQ(base != 0, c.accepted) << c.what;
    ASSERT_EQ(resolver_calls.size(), 1u) << c.what;
    EXPECT_EQ(resolver_calls[0].library, "no_such_library_here.dll");
    if (base) {
      EXPECT_EQ(static_cast<std::uint32_t>(get_int32({at(base, 0), 0x3000}, image.slots[0][0])), RESOLVER_ADDRESS);
      release_image_memory(base);
    }
    EXPECT_EQ(count_image_blocks(), blocks_before) << c.what;
  }
}

TEST(MapPeImage, ImportFailuresRefuseTheImageAndReleaseTheBlock) {
  struct Case {
    const char* name;
    std::function<Bytes()> make;
    bool accepted;
  };
  auto imports = [](std::vector<ImportLibrary> libraries, std::function<void(Bytes&, const ImportImage&)> damage) {
    return [libraries, damage] {
      ImportImage image(libraries);
      Bytes bytes = image.builder.build();
      // The damage is done to the finished file, after the builder has laid everything out. It
      // also receives the image, since some cases need to know where a slot lies.
      damage(bytes, image);
      return bytes;
    };
  };
  auto intact = [](Bytes&, const ImportImage&) {};
  const std::vector<ImportLibrary> good = {{"kernel32.dll", {"GetTickCount"}}};
  // File offset of the import section's RVA 0x2000 + x.
  auto file = [](std::size_t rva) { return rva - 0x2000 + 0x400; };
  const Case cases[] = {
      {"bound", imports(good, intact), true},
      {"unknown function", imports({{"kernel32.dll", {"NoSuchFunctionHere"}}}, intact), false},
      {"unknown library", imports({{"no_such_library_here.dll", {"GetTickCount"}}}, intact), false},
      {"one unknown function among good ones", imports({{"kernel32.dll", {"GetTickCount", "NoSuchFunctionHere"}}}, intact), false},
      {"import directory address 0 with a size", imports({{"no_such_library_here.dll", {"x"}}}, [](Bytes& b, const ImportImage&) {
         // NT headers + 128 holds the import directory's address; its size stays set. The library
         // named does not exist, so acceptance shows that the imports were skipped altogether.
         put_int32(b, nt_offset(b) + 128, 0);
       }), true},
      {"descriptors run off the image", imports(good, [](Bytes& b, const ImportImage&) {
         // Only 16 bytes remain between 0x2FF0 and the image's end at 0x3000, too few for a
         // 20-byte descriptor.
         put_int32(b, nt_offset(b) + 128, 0x2FF0);
       }), false},
      {"library name outside the image", imports(good, [file](Bytes& b, const ImportImage&) {
         put_int32(b, file(0x2000 + 12), 0x7FFFFF00);
       }), false},
      {"hint/name entry outside the image", imports(good, [file](Bytes& b, const ImportImage& image) {
         put_int32(b, file(image.slots[0][0]), 0x7FFFFF00);
       }), false},
      {"thunk array without its closing 0", imports(good, [file](Bytes& b, const ImportImage& image) {
         // The table moves to the image's last slot, which holds a good thunk; the next
         // slot would lie past the image.
         const std::int32_t thunk = get_int32(b, file(image.slots[0][0]));
         // The file has to grow to 0x1400 bytes for the slot at 0x2FFC to exist in it. Raising the
         // section's raw size to 0x1000 at the end is what gets those bytes copied; without it the
         // slot would be 0 in memory and close the array properly.
         b.resize(std::max<std::size_t>(b.size(), file(0x3000)));
         put_int32(b, file(0x2FFC), thunk);
         put_int32(b, file(0x2000 + 16), 0x2FFC);
         put_int32(b, nt_offset(b) + 248 + 16, 0x1000);
       }), false},
  };
  for (const Case& c : cases) {
    const int blocks_before = count_image_blocks();
    const Bytes bytes = c.make();
    const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
    EXPECT_EQ(base != 0, c.accepted) << c.name;
    if (base) release_image_memory(base);
    EXPECT_EQ(count_image_blocks(), blocks_before) << c.name;
  }
}

// An import address table in the headers (in the stub between the DOS and the NT
// headers), holding one good thunk: binding it would write into the headers.
TEST(MapPeImage, ImportSlotInTheHeadersIsRefused) {
  const std::vector<ImportLibrary> libraries = {{"kernel32.dll", {"GetTickCount"}}};
  ImportImage image(libraries);
  image.builder.e_lfanew = 0x80;
  Bytes bytes = image.builder.build();
  const std::size_t descriptor = 0x400;  // the import section's file offset
  put_int32(bytes, 0x40, get_int32(bytes, descriptor + image.slots[0][0] - 0x2000));
  put_int32(bytes, descriptor + 16, 0x40);  // FirstThunk
  const int blocks_before = count_image_blocks();
  const std::uint32_t base = map_pe_image(bytes, nullptr, 0);
  EXPECT_EQ(base, 0u);
  if (base) release_image_memory(base);
  EXPECT_EQ(count_image_blocks(), blocks_before);
  // The same table where it belongs is bound.
  put_int32(bytes, descriptor + 16, image.slots[0][0]);
  const std::uint32_t bound = map_pe_image(bytes, nullptr, 0);
  EXPECT_NE(bound, 0u);
  if (bound) release_image_memory(bound);
}

TEST(MapPeImage, DllEntryPointIsCalledWithInstanceZero) {
  provider().reset();
  const std::uint32_t base = map_pe_image(FIXTURE_DLL_IMAGE_BYTES(), nullptr, 0);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(provider().reasons(), std::vector<int>{1});
  // The entry point receives 0 as its instance argument, not the address the image was mapped at.
  EXPECT_EQ(provider().entry_instance(0), 0);
  release_image_memory(base);
}

TEST(MapPeImage, EntryPointAnsweringZeroIsDetachedAndTheBlockReleased) {
  provider().reset();
  const int blocks_before = count_image_blocks();
  EXPECT_EQ(map_pe_image(FIXTURE_ENTRY_ZERO_IMAGE_BYTES(), nullptr, 0), 0u);
  // An attach that answers zero is still followed by a detach call, also with instance 0, before
  // the block goes.
  EXPECT_EQ(provider().reasons(), (std::vector<int>{1, 0}));
  EXPECT_EQ(provider().entry_instance(0), 0);
  EXPECT_EQ(provider().entry_instance(1), 0);
  EXPECT_EQ(count_image_blocks(), blocks_before);
}

TEST(MapPeImage, ExecutableImageIsMappedWithoutCallingItsEntryPoint) {
  provider().reset();
  const std::uint32_t base = map_pe_image(FIXTURE_EXE_IMAGE_BYTES(), nullptr, 0);
  ASSERT_NE(base, 0u);
  EXPECT_EQ(provider().entry_count(), 0);
  EXPECT_EQ(std::memcmp(at(base, 0), FIXTURE_EXE_IMAGE, 64), 0);
  release_image_memory(base);
}

TEST(MapPeImage, CompiledDllRunsAwayFromItsPreferredBase) {
  const std::span<const unsigned char> file = FIXTURE_DLL_IMAGE_BYTES();
  const auto preferred = static_cast<std::uint32_t>(get_int32(file, nt_offset(file) + NT_OFFSET_IMAGE_BASE));
  // Taking the first 0x10000 bytes is enough, because an image needs its whole range free from the
  // preferred base onwards.
  OccupiedRange occupied(preferred, 0x10000);
  ASSERT_TRUE(occupied.held());
  const std::uint32_t base = map_pe_image(file, nullptr, 0);
  ASSERT_NE(base, 0u);
  EXPECT_NE(base, preferred);
  auto* value = reinterpret_cast<int*>(find_export(base, "fixture_value"));
  auto* pointer = reinterpret_cast<int**>(find_export(base, "fixture_pointer"));
  auto value_address = reinterpret_cast<int* (*)()>(find_export(base, "fixture_value_address"));
  auto call_imports = reinterpret_cast<int (*)()>(find_export(base, "fixture_call_imports"));
  // Checked together before any of them is used, as a missing export gives 0 and reading or
  // calling it would crash the test run.
  ASSERT_TRUE(value && pointer && value_address && call_imports);
  EXPECT_EQ(*value, 1234);
  EXPECT_EQ(*pointer, value);          // data relocated
  EXPECT_EQ(value_address(), value);   // code relocated
  EXPECT_EQ(call_imports(), 101 + 107);  // imports by name and by ordinal bound
  unload_pe_image(base);
}
