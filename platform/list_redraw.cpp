#include "platform/list_redraw.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/window_internal.h"

ListRedrawHold::ListRedrawHold(UnitRef list) : list_(nullptr) {
  LoadedWindow* window = list.window ? loaded_window(*list.window) : nullptr;
  LoadedUnit* unit = window ? window->unit_named(list.name) : nullptr;
  if (!unit || unit->design->kind != UnitKind::ListView || !unit->hwnd) return;
  list_ = unit->hwnd;
  SendMessageW(unit->hwnd, WM_SETREDRAW, FALSE, 0);
}

ListRedrawHold::~ListRedrawHold() {
  if (!list_ || !IsWindow(static_cast<HWND>(list_))) return;
  SendMessageW(static_cast<HWND>(list_), WM_SETREDRAW, TRUE, 0);
  InvalidateRect(static_cast<HWND>(list_), nullptr, FALSE);
}
