#pragma once
// Many writes to a report list at once, painted once.
#include "platform/window_toolkit.h"

// While held, the list's writes are not painted one by one; releasing the hold paints
// the list once. Under Wine each write's own repaint request is a round trip to the
// wineserver, which made a refresh of a long list cost far more than its texts.
class ListRedrawHold {
 public:
  explicit ListRedrawHold(UnitRef list);
  ListRedrawHold(const ListRedrawHold&) = delete;
  ListRedrawHold& operator=(const ListRedrawHold&) = delete;
  ~ListRedrawHold();

 private:
  void* list_;  // the list's window, or nullptr when it is not loaded
};
