#pragma once
// Controls of another process whose messages carry pointers (list views, tree views):
// their records and text buffers are placed in the program's own memory and read back
// from there.
#include <windows.h>

#include <string>

#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {

inline constexpr int TEXT_CAPACITY = 4096;  // characters

// A block of memory inside the other process, freed when it goes.
class RemoteBlock {
 public:
  RemoteBlock(HANDLE process, std::size_t size)
      : process_(process), address_(VirtualAllocEx(process, nullptr, size, MEM_COMMIT | MEM_RESERVE, PAGE_READWRITE)) {
    if (!address_) throw DriverError("cannot reserve memory in the program's process");
  }
  RemoteBlock(const RemoteBlock&) = delete;
  RemoteBlock& operator=(const RemoteBlock&) = delete;
  ~RemoteBlock() { VirtualFreeEx(process_, address_, 0, MEM_RELEASE); }

  void* address(std::size_t offset = 0) const { return static_cast<char*>(address_) + offset; }
  void write(std::size_t offset, const void* data, std::size_t size) const {
    SIZE_T done = 0;
    if (!WriteProcessMemory(process_, address(offset), data, size, &done) || done != size)
      throw DriverError("cannot write into the program's process");
  }
  void read(std::size_t offset, void* data, std::size_t size) const {
    SIZE_T done = 0;
    if (!ReadProcessMemory(process_, address(offset), data, size, &done) || done != size)
      throw DriverError("cannot read from the program's process");
  }

 private:
  HANDLE process_;
  void* address_;
};

inline LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, 5000, &result))
    throw DriverError("the control did not answer message " + std::to_string(message));
  return static_cast<LRESULT>(result);
}

// The record goes first in the block, the text buffer after it; the record's text pointer
// is set to the buffer's address in the other process.
template <class Record>
inline std::string query_text(HANDLE process, HWND window, UINT message, WPARAM wparam, Record record) {
  const std::size_t text_offset = (sizeof(Record) + 15) / 16 * 16;
  RemoteBlock block(process, text_offset + TEXT_CAPACITY * sizeof(wchar_t));
  record.pszText = static_cast<wchar_t*>(block.address(text_offset));
  record.cchTextMax = TEXT_CAPACITY;
  const wchar_t nothing = L'\0';
  block.write(text_offset, &nothing, sizeof nothing);
  block.write(0, &record, sizeof record);
  send(window, message, wparam, reinterpret_cast<LPARAM>(block.address()));
  std::wstring text(TEXT_CAPACITY, L'\0');
  block.read(text_offset, text.data(), text.size() * sizeof(wchar_t));
  text.resize(text.find(L'\0'));
  return to_gbk(text);
}

}  // namespace program_driver
