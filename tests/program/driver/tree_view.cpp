// A tree view of another process: items are handles that pass as they are; only their
// texts and rectangles need a record in the program's memory.
#include <windows.h>
#include <commctrl.h>

#include <cstring>

#include "tests/program/driver/program_driver.h"
#include "tests/program/driver/remote_memory.h"

namespace program_driver {

std::string TreeView::item_text(HTREEITEM item) const {
  TVITEMW record{};
  record.mask = TVIF_TEXT;
  record.hItem = item;
  return query_text(process_, handle_, TVM_GETITEMW, 0, record);
}

void TreeView::select_path(const std::vector<std::string>& parts_of_texts) const {
  HTREEITEM parent = nullptr;
  std::string path;
  for (const std::string& part : parts_of_texts) {
    // Children are listed only once their parent has been expanded.
    if (parent) send(handle_, TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(parent));
    auto item = reinterpret_cast<HTREEITEM>(
        send(handle_, TVM_GETNEXTITEM, parent ? TVGN_CHILD : TVGN_ROOT, reinterpret_cast<LPARAM>(parent)));
    std::string seen;
    while (item && item_text(item).find(part) == std::string::npos) {
      seen += " \"" + item_text(item) + "\"";
      item = reinterpret_cast<HTREEITEM>(send(handle_, TVM_GETNEXTITEM, TVGN_NEXT, reinterpret_cast<LPARAM>(item)));
    }
    if (!item) throw DriverError("no tree item \"" + part + "\" under \"" + path + "\"; there are" + seen);
    path += "/" + item_text(item);
    parent = item;
  }
  if (parent) send(handle_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(parent));
}

std::string TreeView::selected_text() const {
  const auto item = reinterpret_cast<HTREEITEM>(send(handle_, TVM_GETNEXTITEM, TVGN_CARET, 0));
  return item ? item_text(item) : std::string();
}

std::vector<TreeItemOnScreen> TreeView::visible_items() const {
  std::vector<TreeItemOnScreen> items;
  RemoteBlock block(process_, sizeof(RECT));
  auto item = reinterpret_cast<HTREEITEM>(send(handle_, TVM_GETNEXTITEM, TVGN_FIRSTVISIBLE, 0));
  for (; item; item = reinterpret_cast<HTREEITEM>(
                   send(handle_, TVM_GETNEXTITEM, TVGN_NEXTVISIBLE, reinterpret_cast<LPARAM>(item)))) {
    // The rectangle's record names the item on the way in and holds the text's area on the
    // way out; an item below the bottom edge has none.
    RECT area{};
    std::memcpy(&area, &item, sizeof item);
    block.write(0, &area, sizeof area);
    if (!send(handle_, TVM_GETITEMRECT, TRUE, reinterpret_cast<LPARAM>(block.address()))) break;
    block.read(0, &area, sizeof area);
    const auto state = send(handle_, TVM_GETITEMSTATE, reinterpret_cast<WPARAM>(item), TVIS_SELECTED);
    items.push_back({item_text(item), area, (state & TVIS_SELECTED) != 0});
  }
  return items;
}

COLORREF TreeView::text_colour() const {
  const auto colour = static_cast<COLORREF>(send(handle_, TVM_GETTEXTCOLOR, 0, 0));
  return colour == CLR_NONE ? GetSysColor(COLOR_WINDOWTEXT) : colour;
}

COLORREF TreeView::background_colour() const {
  const auto colour = static_cast<COLORREF>(send(handle_, TVM_GETBKCOLOR, 0, 0));
  return colour == CLR_NONE ? GetSysColor(COLOR_WINDOW) : colour;
}

}  // namespace program_driver
