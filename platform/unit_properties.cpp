// Properties of the units of loaded windows, and the report list's rows and cells.
#include <windows.h>
#include <commctrl.h>

#include "platform/text.h"
#include "platform/timer_interval_query.h"
#include "platform/window_internal.h"
#include "platform/window_toolkit.h"

namespace {

// Resolves the reference on each call, so a null window or one that is not loaded gives nullptr,
// which the functions below turn into a default result or no action. When given, window_out is set
// even if the unit is not found.
LoadedUnit* find(UnitRef ref, LoadedWindow** window_out = nullptr) {
  LoadedWindow* window = ref.window ? loaded_window(*ref.window) : nullptr;
  if (window_out) *window_out = window;
  return window ? window->unit_named(ref.name) : nullptr;
}

HWND control(UnitRef ref) {
  LoadedUnit* unit = find(ref);
  return unit ? unit->hwnd : nullptr;
}

// Units of another kind give nullptr, so list view messages never reach a control of a different
// class.
HWND list_control(UnitRef ref) {
  LoadedUnit* unit = find(ref);
  return unit && unit->design->kind == UnitKind::ListView ? unit->hwnd : nullptr;
}

std::wstring window_text(HWND hwnd) {
  // The extra place is for the terminator that GetWindowTextW writes. The reported length can
  // exceed the real one, so the text is then cut to the count actually copied.
  std::wstring text(static_cast<std::size_t>(GetWindowTextLengthW(hwnd)) + 1, L'\0');
  text.resize(static_cast<std::size_t>(GetWindowTextW(hwnd, text.data(), static_cast<int>(text.size()))));
  return text;
}

}  // namespace

std::string unit_text(UnitRef ref) {
  HWND hwnd = control(ref);
  return hwnd ? to_gbk(window_text(hwnd)) : std::string();
}

void set_unit_text(UnitRef ref, const std::string& text) {
  LoadedWindow* window = nullptr;
  LoadedUnit* unit = find(ref, &window);
  if (!unit || !unit->hwnd) return;
  // The control's own change notifications during a program write are dropped: an edit
  // box raises its changed event exactly once afterwards, a combo box none.
  unit->program_write = true;
  // The control sends its notifications before this call returns, so the flag has to hold only
  // around it.
  SetWindowTextW(unit->hwnd, to_wide(text).c_str());
  unit->program_write = false;
  InvalidateRect(unit->hwnd, nullptr, TRUE);
  if (unit->design->kind == UnitKind::EditBox) raise_event(*window, unit->design->name, UnitEvent::content_changed);
}

// A unit that is not found, or that has no control, counts as not disabled.
bool unit_disabled(UnitRef ref) {
  HWND hwnd = control(ref);
  return hwnd && !IsWindowEnabled(hwnd);
}

void unit_disabled(UnitRef ref, bool disabled) {
  if (HWND hwnd = control(ref)) EnableWindow(hwnd, disabled ? FALSE : TRUE);
}

void unit_selection_start(UnitRef ref, std::size_t position) {
  LoadedUnit* unit = find(ref);
  if (!unit || !unit->hwnd) return;
  // The program counts GBK bytes, the control UTF-16 characters.
  const std::string text = to_gbk(window_text(unit->hwnd));
  // Converting the text before the position back to UTF-16 gives the caret's place: after one
  // two-byte character and one letter, position 3 becomes caret 2. A position past the end means
  // the end of the text, since substr stops there. Equal start and end below set the caret without
  // selecting anything.
  const auto caret = static_cast<WORD>(to_wide(std::string_view(text).substr(0, position)).size());
  if (unit->design->kind == UnitKind::ComboBox)
    SendMessageW(unit->hwnd, CB_SETEDITSEL, 0, MAKELPARAM(caret, caret));
  else if (unit->design->kind == UnitKind::EditBox)
    SendMessageW(unit->hwnd, EM_SETSEL, caret, caret);
}

bool unit_checked(UnitRef ref) {
  HWND hwnd = control(ref);
  return hwnd && SendMessageW(hwnd, BM_GETCHECK, 0, 0) == BST_CHECKED;
}

void unit_checked(UnitRef ref, bool checked) {
  if (HWND hwnd = control(ref)) SendMessageW(hwnd, BM_SETCHECK, checked ? BST_CHECKED : BST_UNCHECKED, 0);
}

// Starts, changes or stops a timer; an interval of 0 or less stops it. The stored interval_ms
// mirrors the state of the system timer, and the comparison below relies on that.
void timer_interval(UnitRef ref, int interval_ms) {
  LoadedWindow* window = nullptr;
  LoadedUnit* unit = find(ref, &window);
  if (!unit || unit->design->kind != UnitKind::Timer) return;
  if (interval_ms < 0) interval_ms = 0;
  if (interval_ms == unit->interval_ms) return;  // keeps the running count
  if (interval_ms == 0) {
    KillTimer(window->hwnd, unit->id);
  } else if (!SetTimer(window->hwnd, unit->id, static_cast<UINT>(interval_ms), nullptr)) {
    return;
  }
  unit->interval_ms = interval_ms;
}

// Gives 0 for a stopped timer and for a unit that is not found alike.
int timer_interval(UnitRef ref) {
  LoadedUnit* unit = find(ref);
  return unit ? unit->interval_ms : 0;
}

std::optional<LRESULT> answer_timer_interval_query(LoadedWindow& window, UINT message, WPARAM timer_name_atom) {
  static const UINT query = RegisterWindowMessageW(TIMER_INTERVAL_QUERY);
  if (query == 0 || message != query) return std::nullopt;
  wchar_t name[64] = {};
  if (!GlobalGetAtomNameW(static_cast<ATOM>(timer_name_atom), name, 64)) return -1;
  const LoadedUnit* unit = window.unit_named(to_gbk(name).c_str());
  return unit && unit->design->kind == UnitKind::Timer ? unit->interval_ms : -1;
}

int list_item_count(UnitRef ref) {
  HWND list = list_control(ref);
  return list ? static_cast<int>(SendMessageW(list, LVM_GETITEMCOUNT, 0, 0)) : 0;
}

// Gives the index of the new row, or -1 when there is no list or the insertion fails.
int list_insert_item(UnitRef ref, int position) {
  HWND list = list_control(ref);
  if (!list) return -1;
  LVITEMW item{};
  item.mask = LVIF_TEXT;
  // A negative position appends: with three rows, -1 becomes 3, the place after the last one.
  item.iItem = position < 0 ? list_item_count(ref) : position;
  item.pszText = const_cast<wchar_t*>(L"");
  return static_cast<int>(SendMessageW(list, LVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&item)));
}

bool list_delete_item(UnitRef ref, int row) {
  HWND list = list_control(ref);
  return list && SendMessageW(list, LVM_DELETEITEM, row, 0) != 0;
}

void list_set_cell_text(UnitRef ref, int row, int column, const std::string& text) {
  HWND list = list_control(ref);
  if (!list) return;
  // A named copy is needed because pszText is not const and must stay valid until the message
  // returns.
  std::wstring wide = to_wide(text);
  LVITEMW item{};
  item.iSubItem = column;
  item.pszText = wide.data();
  // The row travels in the message's WPARAM, so item.iItem is not set.
  SendMessageW(list, LVM_SETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item));
}

// Tries with a growing buffer, since the message gives only the length it copied and does not say
// whether the text was cut.
std::string list_get_cell_text(UnitRef ref, int row, int column) {
  HWND list = list_control(ref);
  if (!list || row < 0 || row >= list_item_count(ref)) return {};
  std::wstring buffer(256, L'\0');
  for (;;) {
    LVITEMW item{};
    item.iSubItem = column;
    item.pszText = buffer.data();
    item.cchTextMax = static_cast<int>(buffer.size());
    const auto length = static_cast<std::size_t>(SendMessageW(list, LVM_GETITEMTEXTW, row, reinterpret_cast<LPARAM>(&item)));
    // A buffer filled to its last place may hold a cut text: with 256 places a length of 254 is
    // accepted, while 255 leads to another try with 1024.
    if (length + 1 < buffer.size()) return to_gbk(std::wstring_view(buffer.data(), length));
    buffer.resize(buffer.size() * 4);
  }
}

// The list view counts state images from 1 (0 shows none); the program counts from 0.
// Its four bits hold the numbers 0 to 14 only: any other (a saved list gives whatever
// number its file holds) would wrap round onto one of the images, so it shows none, as
// a number the list holds no image for does.
void list_set_state_image(UnitRef ref, int row, int image) {
  HWND list = list_control(ref);
  if (!list) return;
  constexpr int LAST_STATE_IMAGE = (LVIS_STATEIMAGEMASK >> 12) - 1;
  LVITEMW item{};
  item.stateMask = LVIS_STATEIMAGEMASK;
  item.state = image >= 0 && image <= LAST_STATE_IMAGE ? INDEXTOSTATEIMAGEMASK(static_cast<UINT>(image) + 1) : 0;
  SendMessageW(list, LVM_SETITEMSTATE, row, reinterpret_cast<LPARAM>(&item));
}

int list_get_state_image(UnitRef ref, int row) {
  HWND list = list_control(ref);
  if (!list) return -1;
  const auto state = static_cast<UINT>(SendMessageW(list, LVM_GETITEMSTATE, row, LVIS_STATEIMAGEMASK));
  // Undoes the shift and the offset: 0x2000 gives 2, then 1. A row without an image gives -1, the
  // same as a missing list.
  return static_cast<int>((state & LVIS_STATEIMAGEMASK) >> 12) - 1;
}

int list_current_item(UnitRef ref) {
  HWND list = list_control(ref);
  // Searching from -1 includes the first row, so this is the lowest selected row, or -1 when none
  // is selected. The focused row plays no part.
  return list ? static_cast<int>(SendMessageW(list, LVM_GETNEXTITEM, static_cast<WPARAM>(-1), LVNI_SELECTED)) : -1;
}
