#pragma once
// The toolkit's own state behind window_toolkit.h: one LoadedWindow per loaded design,
// kept in the window's user data from creation on, with one LoadedUnit per unit.
#include <windows.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/handle.h"
#include "platform/window_design.h"

struct LoadedUnit {
  const UnitDesign* design = nullptr;
  int id = 0;                 // control identifier, also the timer identifier
  HWND hwnd = nullptr;        // none for Timer and Menu
  int interval_ms = 0;        // Timer: the period it runs with, 0 = stopped
  bool program_write = false; // a write by the program is in progress: its change events are the toolkit's
  bool hot = false;           // PicBtn: the mouse is over it
  GdiObject<HBRUSH> back_brush;
  GdiObject<HFONT> font;      // own font; the toolkit's default font otherwise
  GdiObject<HBITMAP> normal_image, hot_image, pressed_image, disabled_image;
  HIMAGELIST state_images = nullptr;  // owned by the list view once set
  HMENU menu = nullptr;

  LoadedUnit() = default;
  LoadedUnit(LoadedUnit&&) = default;
  LoadedUnit& operator=(LoadedUnit&&) = default;
  ~LoadedUnit();
};

struct LoadedWindow {
  const WindowDesign* design = nullptr;
  HWND hwnd = nullptr;
  std::vector<LoadedUnit> units;
  GdiObject<HBRUSH> background;

  LoadedUnit* unit_named(const char* name);
  LoadedUnit* unit_with_id(int id);
  LoadedUnit* unit_with_handle(HWND handle);
};

// The loaded window of a design, or nullptr.
LoadedWindow* loaded_window(const WindowDesign& design);
// The loaded window that owns a window handle, or nullptr.
LoadedWindow* loaded_window_of(HWND hwnd);

// The answer to TIMER_INTERVAL_QUERY (platform/timer_interval_query.h) when the message is
// that question; nothing for any other message.
std::optional<LRESULT> answer_timer_interval_query(LoadedWindow& window, UINT message, WPARAM timer_name_atom);

// Runs the handler bound to (unit, event) when there is one; unit "" is the window.
void raise_event(const LoadedWindow& window, const char* unit, UnitEvent event, int a = 0, int b = 0, int c = 0);

// Units: creation and the drawing that standard controls do not do themselves.
void create_units(LoadedWindow& window);
HFONT default_font();
Rgb colour_beneath(const LoadedWindow& window, const LoadedUnit& unit);
bool draw_picture_button(LoadedWindow& window, const DRAWITEMSTRUCT& item);
COLORREF resolved_colour(Rgb colour);
