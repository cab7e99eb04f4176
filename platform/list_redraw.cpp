/*
 * Brackets a run of list changes between two WM_SETREDRAW messages, sent on construction and
 * destruction.
 */
#include "platform/list_redraw.h"

#include <windows.h>
#include <commctrl.h>

#include "platform/window_internal.h"

ListRedrawPause::ListRedrawPause(UnitRef list) : list_(nullptr) {
  LoadedWindow* window = list.window ? loaded_window(*list.window) : nullptr;
  LoadedUnit* unit = window ? window->unit_named(list.name) : nullptr;
  if (!unit || unit->design->kind != UnitKind::ListView || !unit->hwnd) return;
  list_ = unit->hwnd;
  SendMessageW(unit->hwnd, WM_SETREDRAW, FALSE, 0);
}

ListRedrawPause::~ListRedrawPause() {
  if (!list_) return;
  const auto hwnd = static_cast<HWND>(list_);
  SendMessageW(hwnd, WM_SETREDRAW, TRUE, 0);
  // Re-enabling drawing may not repaint rows changed meanwhile, so the whole list, frame and child
  // windows included, is invalidated.
  RedrawWindow(hwnd, nullptr, nullptr, RDW_ERASE | RDW_FRAME | RDW_INVALIDATE | RDW_ALLCHILDREN);
}
