// The bindings of main_window's events to the program's handlers.
#include "app/program.h"
#include "app/task_buttons.h"
#include "app/task_list_refresh.h"
#include "resolver/clipboard_watch.h"
#include "resolver/handoff.h"
#include "resolver/parse_settings_window.h"
#include "resources/main_window_design.h"

namespace {

namespace units = main_window_units;

// A unit takes one row for each event it handles: TASK_LIST has three, for double click, click and
// key down. The handler's parameters go with the event, so on_task_list_double_click takes three
// ints, on_task_list_key_down two and on_task_list_click none.
constexpr Binding BINDINGS[] = {
    {"", UnitEvent::window_created, on_main_window_created},
    {"", UnitEvent::window_destroying, on_main_window_destroyed},
    {units::PARSE_BUTTON, UnitEvent::button_clicked, on_parse_button_click},
    {units::CLIPBOARD_TIMER, UnitEvent::timer_tick, on_clipboard_timer_tick},
    {units::HANDOFF_TIMER, UnitEvent::timer_tick, on_handoff_timer_tick},
    {units::REFRESH_TIMER, UnitEvent::timer_tick, on_refresh_timer_tick},
    {units::CONFIG_BUTTON, UnitEvent::picture_button_clicked, on_config_button_click},
    {units::FOLDER_BUTTON, UnitEvent::picture_button_clicked, on_folder_button_click},
    {units::DELETE_BUTTON, UnitEvent::picture_button_clicked, on_delete_button_click},
    {units::PAUSE_BUTTON, UnitEvent::picture_button_clicked, on_pause_button_click},
    {units::START_BUTTON, UnitEvent::picture_button_clicked, on_start_button_click},
    {units::TASK_LIST, UnitEvent::mouse_double_click, on_task_list_double_click},
    {units::TASK_LIST, UnitEvent::list_clicked, on_task_list_click},
    {units::TASK_LIST, UnitEvent::key_down, on_task_list_key_down},
};

}  // namespace

// The span points into BINDINGS without copying it, which stays valid after the return because the
// array has static storage. Its length comes from the array type, so a new row needs no change
// here.
std::span<const Binding> main_window_bindings() { return BINDINGS; }
