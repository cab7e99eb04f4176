#pragma once
// Windows built from their designs, their units' properties and the message loop.
// Every operation runs on the UI thread. A window has at most one loaded instance; an
// operation on a unit of a window that is not loaded does nothing and reads as empty.
#include <cstdint>
#include <string>

#include "platform/window_design.h"

// One unit of one window design, addressed by its name.
struct UnitRef {
  const WindowDesign* window;
  const char* name;
};
inline UnitRef unit(const WindowDesign& window, const char* name) { return {&window, name}; }

// Builds and shows the program's first window; returns after its created event has run.
bool load_start_window(const WindowDesign& design);
// Builds and shows a window. A modal load disables every other window of the program and
// returns only after the window has been closed.
bool load_window(const WindowDesign& design, bool modal, const WindowDesign* owner = nullptr);
bool is_window_loaded(const WindowDesign& design);
// Asks the window to close; it closes once the message loop gets to it.
void close_window(const WindowDesign& design);
// The window's handle as a number, 0 when it is not loaded.
std::intptr_t window_handle_of(const WindowDesign& design);
// Runs until the last window is gone or a quit message arrives.
void run_message_loop();

// Unit properties.
std::string unit_text(UnitRef unit);
void set_unit_text(UnitRef unit, const std::string& text);
bool unit_disabled(UnitRef unit);
void unit_disabled(UnitRef unit, bool disabled);
// EditBox or ComboBox: puts the caret at a byte position of the unit's text, selecting nothing.
void unit_selection_start(UnitRef unit, std::size_t position);
bool unit_checked(UnitRef unit);
// Writing the checked state raises no event and changes no other button.
void unit_checked(UnitRef unit, bool checked);
// Timer: a non-zero value starts it with that period, 0 stops it; the value it already
// has changes nothing, so its running count goes on.
void timer_interval(UnitRef unit, int interval_ms);
int timer_interval(UnitRef unit);

// ListView rows are 0-based; -1 means none.
int list_insert_item(UnitRef list, int position = -1);  // -1 appends; returns the new row
bool list_delete_item(UnitRef list, int row);
int list_item_count(UnitRef list);
void list_set_cell_text(UnitRef list, int row, int column, const std::string& text);
std::string list_get_cell_text(UnitRef list, int row, int column);
// A number the list's state images do not hold shows none (-1 is none).
void list_set_state_image(UnitRef list, int row, int image);
int list_get_state_image(UnitRef list, int row);
int list_current_item(UnitRef list);
