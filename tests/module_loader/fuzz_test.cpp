// Thousands of single mutations of a compiled DLL, each mapped, looked up and freed:
// nothing may crash, and no refused image may leave a block behind.
//
// Left alone are the fields that decide which bytes the entry point runs: its own
// address, the section count, every section's address and the code section's header.
// A mutation there makes any loader run other bytes as the entry point, which is not a
// fault of the mapping. Mutated are the headers and the tables that the mapping and
// the lookup read (exports, imports, relocations). One mutation per image keeps the relocations and the code
// consistent whenever the image lands away from its preferred base.
//
// Besides these, a share of the rounds rewrites the headers through the mapping itself:
// a data section moved onto the headers, or the first relocation block moved there, so
// that its entries patch them. Such an image must be refused; one that is accepted must
// still answer every lookup with 0 or an address inside its block.
#include <gtest/gtest.h>

#include <random>
#include <set>
#include <string>

#include "module_loader/in_memory_module.h"
#include "pe_builder.h"

namespace {

struct MutableBytes {
  std::vector<std::size_t> offsets;
  std::set<std::size_t> fixed;
  // File offsets of the VirtualAddress of each data section and of the first
  // relocation block, which the header-rewriting rounds set to an address inside the
  // headers (0 to header_span - 1).
  std::vector<std::size_t> addresses_onto_headers;
  std::size_t header_span = 0;
  // A 32-bit value may be written at offset without touching a fixed byte.
  bool takes_int32(std::size_t offset, std::size_t size) const {
    if (offset + 4 > size) return false;
    for (std::size_t i = offset; i < offset + 4; ++i)
      if (fixed.count(i)) return false;
    return true;
  }
};

MutableBytes mutable_bytes(std::span<const unsigned char> file) {
  const std::size_t nt = static_cast<std::size_t>(nt_offset(file));
  const std::size_t sections = static_cast<std::size_t>(file[nt + 6] | file[nt + 7] << 8);
  std::set<std::size_t> fixed;
  for (std::size_t i = nt + NT_OFFSET_ENTRY; i < nt + NT_OFFSET_ENTRY + 4; ++i) fixed.insert(i);
  for (std::size_t i = nt + 6; i < nt + 8; ++i) fixed.insert(i);
  std::vector<std::size_t> offsets, onto_headers;
  const std::size_t table = nt + 248;
  for (std::size_t s = 0; s < sections; ++s) {
    const std::size_t header = table + 40 * s;
    for (std::size_t i = header + 12; i < header + 16; ++i) fixed.insert(i);
    const bool code = s == 0;  // .text comes first in the fixture
    if (code)
      for (std::size_t i = header; i < header + 40; ++i) fixed.insert(i);
    const auto raw_size = static_cast<std::size_t>(get_int32(file, header + 16));
    const auto raw = static_cast<std::size_t>(get_int32(file, header + 20));
    const std::string name(reinterpret_cast<const char*>(file.data() + header), 6);
    if (name == ".edata" || name == ".idata" || name == ".reloc")
      for (std::size_t i = raw; i < raw + raw_size && i < file.size(); ++i) offsets.push_back(i);
    if (!code) onto_headers.push_back(header + 12);
    if (name == ".reloc") onto_headers.push_back(raw);
  }
  for (std::size_t i = 0; i < table + 40 * sections; ++i)
    if (!fixed.count(i)) offsets.push_back(i);
  return {offsets, fixed, onto_headers, table + 40 * sections};
}

}  // namespace

TEST(MappingFuzz, RandomMutationsNeverCrashAndRefusalsLeaveNoBlock) {
  provider();
  const std::span<const unsigned char> file = FIXTURE_FUZZ_IMAGE_BYTES();
  const MutableBytes mutable_part = mutable_bytes(file);
  const std::vector<std::size_t>& offsets = mutable_part.offsets;
  ASSERT_GT(offsets.size(), 500u);
  ASSERT_GE(mutable_part.addresses_onto_headers.size(), 3u);  // .data, .edata, ..., the first relocation block
  const std::int32_t interesting[] = {0, 1, -1, 4, 8, 0x7FFFFFFF, INT32_MIN, 0x1000, 0xFFFF, 0x10000, -0x1000};
  std::mt19937 random(20261221);
  int accepted = 0, refused = 0, header_rounds_refused = 0;
  const int blocks_before = count_image_blocks();
  for (int round = 0; round < 10000; ++round) {
    Bytes image(file.begin(), file.end());
    std::size_t offset;
    if (round % 8 == 0) {
      const auto& targets = mutable_part.addresses_onto_headers;
      offset = targets[random() % targets.size()];
      put_int32(image, offset, static_cast<std::int32_t>(random() % mutable_part.header_span));
    } else if (offset = offsets[random() % offsets.size()];
               random() % 2 == 0 || !mutable_part.takes_int32(offset, image.size())) {
      image[offset] = static_cast<unsigned char>(random());
    } else {
      put_int32(image, offset, interesting[random() % std::size(interesting)]);
    }
    InMemoryModule* module = new_module();
    if (module->module_load(image)) {
      ++accepted;
      const std::uint32_t base = module->base, end = base + block_size(base);
      for (const char* name : {"fuzz_imports", "fuzz_value", "1", "5", "", "fuzz_nothing"}) {
        const std::uint32_t address = module->module_get_proc_address(name);
        EXPECT_TRUE(address == 0 || (address >= base && address < end))
            << "round " << round << " offset " << offset << " " << name << ": " << address;
      }
      EXPECT_TRUE(module->module_free()) << "round " << round << " offset " << offset;
    } else {
      ++refused;
      if (round % 8 == 0) ++header_rounds_refused;
      if (round % 50 == 0) {
        ASSERT_EQ(count_image_blocks(), blocks_before) << "round " << round;
      }
    }
    delete_module(module);
  }
  EXPECT_EQ(count_image_blocks(), blocks_before);
  // Both outcomes must occur, or the mutations missed what they are meant to reach.
  EXPECT_GT(accepted, 100);
  EXPECT_GT(refused, 100);
  EXPECT_GT(header_rounds_refused, 600);  // of 1,250: most land on the headers
  std::printf("fuzz: %d accepted, %d refused (%d of them rewriting the headers)\n", accepted, refused,
              header_rounds_refused);
}
