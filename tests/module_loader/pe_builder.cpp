/*
 * Assembles small 32-bit PE images byte by byte from a PeBuilder's fields, and inspects the memory
 * blocks and the provider DLL that go with them. build() starts from a zeroed buffer sized by
 * header_span(), writes the headers through the put functions, then the section table, then the
 * raw data, which may lengthen the buffer. Values go in as given, without cross-checks, so a test
 * can describe an inconsistent image.
 */
#include "pe_builder.h"

#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

// Grows the buffer with zeros when the value would end past it, so writes may come in any order.
// memcpy copes with unaligned offsets.
void put_int32(Bytes& bytes, std::size_t offset, std::int32_t value) {
  if (bytes.size() < offset + 4) bytes.resize(offset + 4);
  std::memcpy(bytes.data() + offset, &value, 4);
}

void put_int16(Bytes& bytes, std::size_t offset, std::int16_t value) {
  if (bytes.size() < offset + 2) bytes.resize(offset + 2);
  std::memcpy(bytes.data() + offset, &value, 2);
}

// The terminating zero is copied too: "abc" at offset 10 fills bytes 10 to 13 and needs a buffer
// of 14.
void put_text(Bytes& bytes, std::size_t offset, const std::string& text) {
  if (bytes.size() < offset + text.size() + 1) bytes.resize(offset + text.size() + 1);
  std::memcpy(bytes.data() + offset, text.c_str(), text.size() + 1);
}

// Unlike the put functions this has no bounds handling: offset + 4 must lie within the bytes.
std::int32_t get_int32(std::span<const unsigned char> bytes, std::size_t offset) {
  std::int32_t value;
  std::memcpy(&value, bytes.data() + offset, 4);
  return value;
}

std::int32_t nt_offset(std::span<const unsigned char> bytes) { return get_int32(bytes, 60); }

// End of the section table: 248 is the signature (4), file header (20) and optional header (224),
// and each section header takes 40. With e_lfanew 64 and two sections that is 392. A set
// number_of_sections wins over the real count.
std::int32_t PeBuilder::header_span() const {
  const int count = number_of_sections.value_or(static_cast<std::int16_t>(sections.size()));
  return e_lfanew + 248 + 40 * count;
}

Bytes PeBuilder::build() const {
  // A negative number_of_sections would pull header_span() below the fixed headers; max keeps room
  // for them.
  Bytes bytes(static_cast<std::size_t>(std::max(header_span(), e_lfanew + 248)), 0);
  bytes[0] = 'M';
  bytes[1] = 'Z';
  put_int32(bytes, 60, e_lfanew);
  const auto nt = static_cast<std::size_t>(e_lfanew);
  put_int32(bytes, nt, 0x00004550);
  put_int16(bytes, nt + 4, 0x014C);
  put_int16(bytes, nt + 6, number_of_sections.value_or(static_cast<std::int16_t>(sections.size())));
  // Size of the optional header, which puts the section table at nt + 24 + 224 = nt + 248.
  put_int16(bytes, nt + 20, 224);
  put_int16(bytes, nt + 22, characteristics);
  put_int16(bytes, nt + 24, 0x010B);
  put_int32(bytes, nt + NT_OFFSET_ENTRY, entry);
  put_int32(bytes, nt + NT_OFFSET_IMAGE_BASE, image_base);
  put_int32(bytes, nt + 56, section_alignment);
  put_int32(bytes, nt + 60, 0x200);
  put_int32(bytes, nt + NT_OFFSET_SIZE_OF_IMAGE, size_of_image);
  put_int32(bytes, nt + 84, 0x200);
  put_int32(bytes, nt + 116, 16);
  // Data directories start at nt + 120 with 8 bytes each: export is entry 0, import entry 1, and
  // relocation entry 5, hence 160.
  put_int32(bytes, nt + 120, export_rva);
  put_int32(bytes, nt + 124, export_size);
  put_int32(bytes, nt + 128, import_rva);
  put_int32(bytes, nt + 132, import_size);
  put_int32(bytes, nt + 160, relocation_rva);
  put_int32(bytes, nt + 164, relocation_size);
  for (std::size_t i = 0; i < sections.size(); ++i) {
    const std::size_t header = nt + 248 + 40 * i;
    // When fewer sections are declared than listed, the buffer ends early; stopping here keeps
    // put_int32 from growing it.
    if (header + 40 > bytes.size()) break;
    const TestSection& section = sections[i];
    put_int32(bytes, header + 8, section.virtual_size);
    put_int32(bytes, header + 12, section.virtual_address);
    put_int32(bytes, header + 16, section.size_of_raw_data);
    put_int32(bytes, header + 20, section.pointer_to_raw_data);
  }
  for (const TestSection& section : sections) {
    if (section.raw.empty()) continue;
    const auto at = static_cast<std::size_t>(section.pointer_to_raw_data);
    if (bytes.size() < at + section.raw.size()) bytes.resize(at + section.raw.size());
    std::copy(section.raw.begin(), section.raw.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at));
  }
  return bytes;
}

int count_image_blocks() {
  int count = 0;
  MEMORY_BASIC_INFORMATION info;
  for (auto* address = static_cast<unsigned char*>(nullptr);
       VirtualQuery(address, &info, sizeof info) == sizeof info;
       address = static_cast<unsigned char*>(info.BaseAddress) + info.RegionSize) {
    // AllocationProtect keeps the protection given at allocation, so later changes to the pages
    // don't hide a block. Comparing the two bases counts a block once even when it is split into
    // several regions.
    if (info.State != MEM_FREE && info.Type == MEM_PRIVATE && info.AllocationBase == info.BaseAddress &&
        info.AllocationProtect == PAGE_EXECUTE_READWRITE)
      ++count;
    // A region ending at the very top of the address space makes the sum wrap, as 0xFFFF0000 +
    // 0x10000 gives 0 in 32 bits; without this the walk would restart at the bottom.
    if (reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize < info.RegionSize) break;
  }
  return count;
}

bool is_image_block(std::uint32_t address) {
  MEMORY_BASIC_INFORMATION info;
  return VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == sizeof info &&
         info.State == MEM_COMMIT && info.Type == MEM_PRIVATE && info.AllocationBase == info.BaseAddress &&
         info.AllocationProtect == PAGE_EXECUTE_READWRITE;
}

// RegionSize covers only the run of pages with equal attributes from base on, so a block with
// mixed protections reports its first run. A failed query leaves the zeroed info and gives 0.
std::uint32_t block_size(std::uint32_t base) {
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(reinterpret_cast<void*>(base), &info, sizeof info);
  return info.RegionSize;
}

Provider::Provider() {
  HMODULE library = LoadLibraryW(L"fixture_provider.dll");
  entry_count = reinterpret_cast<int (*)()>(GetProcAddress(library, "provider_entry_count"));
  entry_reason = reinterpret_cast<int (*)(int)>(reinterpret_cast<void*>(GetProcAddress(library, "provider_entry_reason")));
  entry_instance = reinterpret_cast<int (*)(int)>(reinterpret_cast<void*>(GetProcAddress(library, "provider_entry_instance")));
  reset = reinterpret_cast<void (*)()>(GetProcAddress(library, "provider_reset"));
  by_name = reinterpret_cast<std::uint32_t>(GetProcAddress(library, "provider_by_name"));
  by_ordinal_seven = reinterpret_cast<std::uint32_t>(GetProcAddress(library, MAKEINTRESOURCEA(7)));
}

std::vector<int> Provider::reasons() const {
  std::vector<int> result;
  for (int i = 0; i < entry_count(); ++i) result.push_back(entry_reason(i));
  return result;
}

const Provider& provider() {
  static const Provider instance;
  return instance;
}
