#pragma once
// The kit's own record of each window it has subclassed. Window properties
// (GetPropW/SetPropW) would do the same, but under Wine each one is a wineserver round
// trip, and the subclass looks its record up on every message of every window for the
// program's whole life. The kit has no C runtime and no heap of its own, so the table
// is a fixed array in zeroed data: open addressing with linear probing, entries moved
// back on removal so that no lookup ever meets a hole it must step over.
#include <windows.h>

enum class TakenButton : unsigned char { none, plain, default_button };

struct WindowRecord {
  HWND hwnd;              // 0 for a free slot
  WNDPROC previous;       // the window procedure the kit's subclass replaced
  TakenButton button;     // a push button the kit draws, and whether it is the default
};

// The record of a window, or nullptr.
WindowRecord* find_window_record(HWND hwnd);
// The record of a window, made empty when it has none; nullptr when the table is full
// (the window then simply stays unskinned).
WindowRecord* add_window_record(HWND hwnd);
void remove_window_record(HWND hwnd);
