#pragma once
// Many rows written at once: the list is drawn once at the end, not after every change.
#include "platform/window_toolkit.h"

// While one lives, the list unit does not redraw; when it goes, the list is drawn anew
// once. A unit that is not a loaded list view is left alone.
class ListRedrawPause {
 public:
  explicit ListRedrawPause(UnitRef list);
  ListRedrawPause(const ListRedrawPause&) = delete;
  ListRedrawPause& operator=(const ListRedrawPause&) = delete;
  ~ListRedrawPause();

 private:
  void* list_;  // the list's window, none when there is nothing to pause
};
