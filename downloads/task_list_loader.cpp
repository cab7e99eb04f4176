// Loading the saved task list into task_list and the rows of main_window's task list.
#include "downloads/size_time_texts.h"
#include "downloads/task_list_file.h"
#include "downloads/task_rows.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/list_redraw.h"
#include "resources/main_window_design.h"

namespace {

// Saved tasks resume with five connections; the other parameters keep the engine's
// defaults.
void fill_task_params(DownloadTask& task) {
  task.task_params.task_flags = TASK_FLAG_DOWNLOAD;
  task.task_params.source_url = task.url;
  task.task_params.local_file = task.save_dir + task.file_name + ".tmp";
  task.task_params.connection_count = 5;
  task.task_params.speed_limit = 0;
  task.task_params.event_callback = forward_download_event;
}

// A resume file is consumed when it held a state; an empty one is left where it is.
void take_resume_state(DownloadTask& task) {
  const std::string file = resume_file_name(task.task_id);
  task.resume_state = read_file(file);
  if (!task.resume_state.empty()) delete_file(file);
}

// The state image has the state's number, whatever number the file gave; speed and
// remaining time stay empty until the refresh writes them.
void append_row(const DownloadTask& task) {
  const int row = append_task_row();
  set_task_row_image(row, task.state);
  set_task_cell(row, CELL_FILE_NAME, task.file_name);
  set_task_cell(row, CELL_SIZE, format_byte_size(task.total_size));
  set_task_cell(row, CELL_PROGRESS, task.progress_text);
  set_task_cell(row, CELL_ELAPSED, format_seconds_hms(task.elapsed_seconds));
}

}  // namespace

// No engine task exists yet while this runs, so no event can reach task_list meanwhile.
bool load_or_save_task_list(int32_t mode) {
  if (mode != TASK_LIST_LOAD) return false;
  ensure_data_folders();
  {
    const IniFileSnapshot file(TASK_LIST_FILE);
    const ListRedrawPause one_redraw(unit(main_window, main_window_units::TASK_LIST));
    const int32_t count = saved_task_count(file.index());
    for (int32_t i = 1; i <= count; ++i) {
      DownloadTask& task = task_list->append();
      task = read_saved_task(file.index(), i);
      take_resume_state(task);
      fill_task_params(task);
      append_row(task);
    }
  }
  delete_file(TASK_LIST_FILE);
  return true;
}
