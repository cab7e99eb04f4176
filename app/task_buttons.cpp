#include "app/task_buttons.h"

#include "app/globals.h"
#include "downloads/download_tasks.h"
#include "downloads/task_rows.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

namespace {

namespace units = main_window_units;

UnitRef task_list_unit() { return unit(main_window, units::TASK_LIST); }

// selected_task from the list's current row; 0 when none is selected.
void take_selected_task() { selected_task = list_current_item(task_list_unit()) + 1; }

void set_start_and_pause(bool start_enabled, bool pause_enabled) {
  unit_disabled(unit(main_window, units::START_BUTTON), !start_enabled);
  unit_disabled(unit(main_window, units::PAUSE_BUTTON), !pause_enabled);
}

}  // namespace

void update_task_buttons() {
  take_selected_task();
  const std::string name = list_get_cell_text(task_list_unit(), selected_task - 1, CELL_FILE_NAME);
  const bool holds_task = !name.empty() && selected_task >= 1 && selected_task <= task_list->count();
  if (!holds_task) {
    set_start_and_pause(false, false);
  } else {
    // 3 is a state only a saved task list can hold; it counts as paused here.
    switch (task_list->at(selected_task).state) {
      case TASK_DOWNLOADING: set_start_and_pause(false, true); break;
      case TASK_PAUSED:
      case 3: set_start_and_pause(true, false); break;
      case TASK_FINISHED: set_start_and_pause(false, false); break;
      default: break;  // any other state leaves them as they are
    }
  }
  unit_disabled(unit(main_window, units::DELETE_BUTTON), !holds_task);
  unit_disabled(unit(main_window, units::FOLDER_BUTTON), !holds_task);
}

// Not built yet: the task buttons' actions arrive with the next steps.
void on_task_list_click() {}
void on_task_list_double_click(int, int, int) {}
void on_task_list_key_down(int, int) {}
void on_start_button_click() {}
void on_pause_button_click() {}
void on_delete_button_click() {}
void on_folder_button_click() {}
