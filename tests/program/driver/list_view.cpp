// A list view of another process, read through records placed in its own memory.
#include <windows.h>
#include <commctrl.h>

#include "platform/text.h"
#include "tests/program/driver/program_driver.h"
#include "tests/program/driver/remote_memory.h"

namespace program_driver {

int ListView::row_count() const { return static_cast<int>(send(handle_, LVM_GETITEMCOUNT, 0, 0)); }

int ListView::column_count() const {
  // The header is a separate control with its own item count; a list without one reports 0
  // columns.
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
  // The column travels inside the record, while the row is passed beside it as the message's
  // index.
  item.iSubItem = column;
  return query_text(process_, handle_, LVM_GETITEMTEXTW, row, item);
}

// Each cell is a separate query to the other process. A list without a header control gives an
// empty row, since column_count() is then 0.
std::vector<std::string> ListView::row(int row) const {
  std::vector<std::string> cells;
  for (int column = 0; column < column_count(); ++column) cells.push_back(cell(row, column));
  return cells;
}

int ListView::selected_row() const {
  // Starting from -1 makes the search include row 0; the message itself answers -1 when nothing is
  // selected.
  return static_cast<int>(send(handle_, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED));
}

int ListView::state_image(int row) const {
  const auto state = static_cast<UINT>(send(handle_, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  // Bits 12 to 15 hold a one-based index, with 0 for no image: 0x2000 gives 2 - 1 = 1, and 0 gives
  // -1.
  return static_cast<int>(state >> 12) - 1;
}

// The row's rectangle comes back in the program's memory; its left member says which part.
void ListView::click_row(int row, int clicks) const {
  RemoteBlock block(process_, sizeof(RECT));
  // LVIR_LABEL narrows the rectangle to the item's text, so the click lands there and not in the
  // middle of a wide row.
  RECT rect{LVIR_LABEL, 0, 0, 0};
  block.write(0, &rect, sizeof rect);
  if (!send(handle_, LVM_GETITEMRECT, row, reinterpret_cast<LPARAM>(block.address())))
    throw DriverError("the list has no row " + std::to_string(row) + " to click");
  block.read(0, &rect, sizeof rect);
  // The rectangle is in the list's client area: left 20, right 120, top 40, bottom 56 give (70,
  // 48). mouse_click_at() wants screen coordinates, hence the conversion.
  POINT point{(rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(handle_, &point);
  mouse_click_at(point, clicks);
}

}  // namespace program_driver
