#include "app/task_buttons.h"

#include "app/globals.h"
#include "downloads/download_tasks.h"
#include "downloads/size_time_texts.h"
#include "downloads/task_rows.h"
#include "platform/shell.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

namespace {

namespace units = main_window_units;

constexpr int VIRTUAL_KEY_DELETE = 46;

UnitRef task_list_unit() { return unit(main_window, units::TASK_LIST); }

// selected_task from the list's current row; 0 when none is selected.
void take_selected_task() { selected_task = list_current_item(task_list_unit()) + 1; }

bool selected_task_exists() { return selected_task >= 1 && task_list && selected_task <= task_list->count(); }

void set_start_and_pause(bool start_enabled, bool pause_enabled) {
  unit_disabled(unit(main_window, units::START_BUTTON), !start_enabled);
  unit_disabled(unit(main_window, units::PAUSE_BUTTON), !pause_enabled);
}

}  // namespace

void update_task_buttons() {
  take_selected_task();
  const std::string name = list_get_cell_text(task_list_unit(), selected_task - 1, CELL_FILE_NAME);
  const bool holds_task = !name.empty() && selected_task_exists();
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

void on_task_list_click() { update_task_buttons(); }

void on_task_list_double_click(int, int, int) {
  take_selected_task();
  // A task whose size has not been reported yet is left alone.
  if (list_get_cell_text(task_list_unit(), selected_task - 1, CELL_SIZE).empty()) return;
  if (!selected_task_exists()) return;
  const DownloadTask& task = task_list->at(selected_task);
  switch (task.state) {
    case TASK_PAUSED:
    case 3: on_start_button_click(); break;
    case TASK_DOWNLOADING: on_pause_button_click(); break;
    case TASK_FINISHED: shell_execute(task.save_dir + task.file_name); break;
    default: break;
  }
}

void on_task_list_key_down(int key_code, int) {
  if (key_code == VIRTUAL_KEY_DELETE) on_delete_button_click();
}

void on_start_button_click() {
  take_selected_task();
  if (!selected_task_exists()) return;
  DownloadTask& task = task_list->at(selected_task);
  if (task.state != TASK_PAUSED) return;
  if (!download_resume(task.download, task.task_params, task.resume_state)) return;
  set_task_row_image(selected_task - 1, ROW_IMAGE_ACTIVE);
  task.state = TASK_DOWNLOADING;
  task.resume_state.clear();
  update_task_buttons();
}

void on_pause_button_click() {
  take_selected_task();
  if (!selected_task_exists()) return;
  DownloadTask& task = task_list->at(selected_task);
  if (task.state != TASK_DOWNLOADING) return;
  // Blocks for up to the task's stop wait; its events wait meanwhile, none is handled.
  if (!download_stop_keep_state(task.download, task.resume_state, 2)) return;
  const int row = selected_task - 1;
  set_task_row_image(row, ROW_IMAGE_PAUSED);
  task.state = TASK_PAUSED;
  set_task_cell(row, CELL_SPEED, " ");
  set_task_cell(row, CELL_REMAINING, " ");
  set_task_cell(row, CELL_ELAPSED, format_seconds_hms(task.elapsed_seconds));
  update_task_buttons();
}

void on_delete_button_click() {
  take_selected_task();
  const UnitRef refresh_timer = unit(main_window, units::REFRESH_TIMER);
  timer_interval(refresh_timer, 0);
  // Releasing the download stops a running transfer; the task's files stay on disk.
  if (selected_task_exists()) task_list->remove(selected_task);
  delete_task_row(selected_task - 1);
  update_task_buttons();
  timer_interval(refresh_timer, 1000);
}

void on_folder_button_click() {
  take_selected_task();
  if (!selected_task_exists()) return;
  shell_execute(task_list->at(selected_task).save_dir);
}
