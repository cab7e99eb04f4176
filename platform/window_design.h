#pragma once
// A window's design as data: the window's own properties, its units in design order and
// the bindings of (unit, event) to handlers. The designs themselves live under resources/;
// a design names its binding table only through a function declared beside it and defined
// with the window's handlers, so the design never includes a handler's header.
#include <cstdint>
#include <span>
#include <variant>

enum class UnitKind { Button, TransLabel, EditBox, Label, PicBtn, ListView, Timer, Menu, ComboBox, RadioButton, CheckBox };

enum class UnitEvent {
  window_created,          // the window itself: inside the load, once every unit exists
  window_destroying,       // the window itself: about to be destroyed
  button_clicked,          // Button
  picture_button_clicked,  // PicBtn
  clicked,                 // RadioButton, CheckBox
  content_changed,         // EditBox: every user edit, and once after each write by the program
  edit_text_changed,       // ComboBox: only when the user types into its edit field
  list_clicked,            // ListView
  mouse_double_click,      // ListView: x, y, key state
  key_down,                // ListView: key code, key state
  timer_tick,              // Timer
};

using Handler = void (*)();
using KeyHandler = void (*)(int key_code, int key_state);
using MouseHandler = void (*)(int x, int y, int key_state);
using AnyHandler = std::variant<Handler, KeyHandler, MouseHandler>;

struct Binding {
  const char* unit;  // "" binds an event of the window itself
  UnitEvent event;
  AnyHandler handler;
};

// Gives a window's bindings; defined beside the window's handlers.
using BindingTable = std::span<const Binding> (*)();

// Colours are 0x00BBGGRR, as Windows keeps them; NO_COLOUR leaves the platform's default.
using Rgb = std::uint32_t;
constexpr Rgb rgb(unsigned red, unsigned green, unsigned blue) { return red | (green << 8) | (blue << 16); }
inline constexpr Rgb NO_COLOUR = 0xFFFFFFFFu;
inline constexpr Rgb BUTTON_FACE_COLOUR = 0xFFFFFFFEu;  // the system's button-face colour

struct FontDesign {
  const char* face = nullptr;  // nullptr: the platform's default font
  int height = 0;              // logical height, negative for the character height
  int weight = 400;
  int charset = 0;
};

// Bitmap resource identifiers of a picture button; 0 where the design has no such image.
struct ButtonImages {
  int normal = 0, hot = 0, pressed = 0, disabled = 0;
};

struct ListColumn {
  const char* title;
  int width;
};

enum UnitFlags : unsigned {
  UNIT_VISIBLE = 1u << 0,
  UNIT_DISABLED = 1u << 1,
  UNIT_TAB_STOP = 1u << 2,
  UNIT_BORDER = 1u << 3,
  UNIT_CENTRE = 1u << 4,          // text centred horizontally
  UNIT_MIDDLE = 1u << 5,          // text centred vertically
  UNIT_TRANSPARENT = 1u << 6,     // background shows what lies beneath
  UNIT_HAND_CURSOR = 1u << 7,
  UNIT_FULL_ROW_SELECT = 1u << 8, // ListView
  UNIT_SINGLE_SELECT = 1u << 9,   // ListView
  UNIT_GRID_LINES = 1u << 10,     // ListView
  UNIT_CLICKABLE_HEADERS = 1u << 11,
  UNIT_HIDDEN_ITEM = 1u << 12,    // Menu: the top-level item is hidden, so no menu bar shows
};

struct UnitDesign {
  UnitKind kind;
  const char* name;
  int left = 0, top = 0, width = 0, height = 0;  // within the window's client area
  const char* text = "";
  unsigned flags = UNIT_VISIBLE;
  Rgb text_colour = NO_COLOUR;
  Rgb back_colour = NO_COLOUR;
  FontDesign font = {};
  ButtonImages images = {};
  int state_images = 0;                    // ListView: bitmap strip of its state image list
  int state_image_size = 0;                // ListView: width and height of one state image
  std::span<const ListColumn> columns = {};  // ListView
  std::span<const char* const> items = {};   // Menu: its items under the top-level item
  int interval_ms = 0;                     // Timer: the design's interval, 0 = stopped
};

enum WindowFlags : unsigned {
  WINDOW_FIXED_FRAME = 1u << 0,   // cannot be resized
  WINDOW_SYSTEM_MENU = 1u << 1,   // control box with the close button
  WINDOW_MINIMIZE_BOX = 1u << 2,
  WINDOW_MAXIMIZE_BOX = 1u << 3,
  WINDOW_CENTRED = 1u << 4,       // centred on the screen when loaded
  WINDOW_TOPMOST = 1u << 5,
  WINDOW_ESC_CLOSES = 1u << 6,
};

struct WindowDesign {
  const char* name;
  const char* caption;
  int left, top, width, height;  // outer frame on the screen
  unsigned flags;
  Rgb background = BUTTON_FACE_COLOUR;
  std::span<const UnitDesign> units = {};
  BindingTable bindings = nullptr;  // nullptr: nothing is bound
};
