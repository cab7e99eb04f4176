// A list view of another process: the item and header messages carry pointers, so their
// records and text buffers are placed in the program's own memory and read back from there.
#include <windows.h>
#include <commctrl.h>

#include "platform/text.h"
#include "tests/program/driver/program_driver.h"

namespace program_driver {
namespace {

constexpr int TEXT_CAPACITY = 4096;  // characters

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

LRESULT send(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  DWORD_PTR result = 0;
  if (!SendMessageTimeoutW(window, message, wparam, lparam, SMTO_NORMAL, 5000, &result))
    throw DriverError("the list did not answer message " + std::to_string(message));
  return static_cast<LRESULT>(result);
}

// The record goes first in the block, the text buffer after it; the record's text pointer
// is set to the buffer's address in the other process.
template <class Record>
std::string query_text(HANDLE process, HWND window, UINT message, WPARAM wparam, Record record) {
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

}  // namespace

int ListView::row_count() const { return static_cast<int>(send(handle_, LVM_GETITEMCOUNT, 0, 0)); }

int ListView::column_count() const {
  const auto header = reinterpret_cast<HWND>(send(handle_, LVM_GETHEADER, 0, 0));
  return header ? static_cast<int>(send(header, HDM_GETITEMCOUNT, 0, 0)) : 0;
}

std::vector<std::string> ListView::column_headers() const {
  const auto header = reinterpret_cast<HWND>(send(handle_, LVM_GETHEADER, 0, 0));
  std::vector<std::string> headers;
  for (int i = 0; i < column_count(); ++i) {
    HDITEMW item{};
    item.mask = HDI_TEXT;
    headers.push_back(query_text(process_, header, HDM_GETITEMW, i, item));
  }
  return headers;
}

std::string ListView::cell(int row, int column) const {
  LVITEMW item{};
  item.iSubItem = column;
  return query_text(process_, handle_, LVM_GETITEMTEXTW, row, item);
}

std::vector<std::string> ListView::row(int row) const {
  std::vector<std::string> cells;
  for (int column = 0; column < column_count(); ++column) cells.push_back(cell(row, column));
  return cells;
}

int ListView::selected_row() const {
  return static_cast<int>(send(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ListView::state_image(int row) const {
  const auto state = static_cast<UINT>(send(handle_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  return static_cast<int>(state >> 12) - 1;
}

// The row's rectangle comes back in the program's memory; its left member says which part.
void ListView::click_row(int row, int clicks) const {
  RemoteBlock block(process_, sizeof(RECT));
  RECT rect{LVIR_LABEL, 0, 0, 0};
  block.write(0, &rect, sizeof rect);
  if (!send(handle_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(block.address())))
    throw DriverError("the list has no row " + std::to_string(row) + " to click");
  block.read(0, &rect, sizeof rect);
  POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(handle_, &point);
  mouse_click_at(point, clicks);
}

}  // namespace program_driver
