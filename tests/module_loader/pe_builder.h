#pragma once
// Handmade PE32 images for the loader's tests, and what the tests need around them.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/embedded_data.h"

DECLARE_EMBEDDED_DATA(FIXTURE_DLL_IMAGE)
DECLARE_EMBEDDED_DATA(FIXTURE_ENTRY_ZERO_IMAGE)
DECLARE_EMBEDDED_DATA(FIXTURE_EXE_IMAGE)
DECLARE_EMBEDDED_DATA(FIXTURE_FUZZ_IMAGE)

using Bytes = std::vector<unsigned char>;

inline constexpr std::int32_t NT_OFFSET_ENTRY = 40;
inline constexpr std::int32_t NT_OFFSET_IMAGE_BASE = 52;
inline constexpr std::int32_t NT_OFFSET_SIZE_OF_IMAGE = 80;

// "mov eax, 1; ret 12": an entry point that accepts the load.
inline const Bytes ENTRY_ACCEPTS = {0xB8, 0x01, 0x00, 0x00, 0x00, 0xC2, 0x0C, 0x00};

struct TestSection {
  std::int32_t virtual_size = 0;
  std::int32_t virtual_address = 0;
  std::int32_t size_of_raw_data = 0;
  std::int32_t pointer_to_raw_data = 0;
  Bytes raw;  // written at pointer_to_raw_data; the buffer grows to hold it
};

struct PeBuilder {
  std::int32_t e_lfanew = 64;
  std::int16_t characteristics = 0x0002;  // an executable image; add 0x2000 for a DLL
  std::int32_t entry = 0;
  std::int32_t image_base = 0x10000000;
  std::int32_t section_alignment = 0x1000;
  std::int32_t size_of_image = 0x1000;
  std::int32_t export_rva = 0, export_size = 0;
  std::int32_t import_rva = 0, import_size = 0;
  std::int32_t relocation_rva = 0, relocation_size = 0;
  std::optional<std::int16_t> number_of_sections;  // none: the count of sections
  std::vector<TestSection> sections;

  std::int32_t header_span() const;
  Bytes build() const;
};

void put_int32(Bytes& bytes, std::size_t offset, std::int32_t value);
void put_int16(Bytes& bytes, std::size_t offset, std::int16_t value);
void put_text(Bytes& bytes, std::size_t offset, const std::string& text);
std::int32_t get_int32(std::span<const unsigned char> bytes, std::size_t offset);
// e_lfanew of an image.
std::int32_t nt_offset(std::span<const unsigned char> bytes);

// Blocks of this process that VirtualAlloc made read-write-execute: the mapping's own
// kind of block, so a refused image that leaked one shows up here.
int count_image_blocks();
// True when a block of that kind begins at the address. (A released block may read as
// reserved afterwards: Wine keeps some ranges reserved for itself.)
bool is_image_block(std::uint32_t address);
// Size of the region that begins at a block's address.
std::uint32_t block_size(std::uint32_t base);

// The provider DLL, loaded by the system loader, and its record of entry calls.
struct Provider {
  Provider();
  int (*entry_count)();
  int (*entry_reason)(int);
  int (*entry_instance)(int);
  void (*reset)();
  std::uint32_t by_name;
  std::uint32_t by_ordinal_seven;
  std::vector<int> reasons() const;
};
const Provider& provider();
