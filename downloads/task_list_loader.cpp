// Loading the saved task list into task_list and the rows of main_window's task list.
#include <optional>
#include <vector>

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

// A resume file is consumed when it held anything; an empty one is left where it is.
// One longer than any state the engine writes is known from its size and never read: the
// task keeps no state, which the engine refuses as it would refuse the long one, so
// starting that task changes nothing; the file, which held data, goes like any other.
// However large or however often named a file in "Data" is, a task so holds at most one
// state's bytes.
void take_resume_state(DownloadTask& task) {
  const std::string file = resume_file_name(task.task_id);
  const std::optional<ByteBuffer> state = read_file_within(file, RESUME_STATE_MAX_BYTES);
  task.resume_state = state.value_or(ByteBuffer{});
  if (!state || !state->empty()) delete_file(file);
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
// A list too large to be one that was ever saved is left alone, unloaded and undeleted:
// loading it could exhaust the memory of the start, and deleting what was never loaded
// would lose whatever it holds.
bool load_or_save_task_list(int32_t mode) {
  if (mode != TASK_LIST_LOAD) return false;
  ensure_data_folders();
  {
    const IniFileSnapshot file(TASK_LIST_FILE, TASK_LIST_MAX_BYTES);
    const std::optional<std::vector<int32_t>> sections =
        file.too_long() ? std::nullopt : saved_task_sections(file.index());
    if (!sections) return false;
    // Drawn once, when the last row is in: a redraw per row made long lists take seconds.
    const ListRedrawHold one_redraw(unit(main_window, main_window_units::TASK_LIST));
    for (int32_t section : *sections) {
      DownloadTask& task = task_list->append();
      task = read_saved_task(file.index(), section);
      take_resume_state(task);
      fill_task_params(task);
      append_row(task);
    }
  }
  delete_file(TASK_LIST_FILE);
  return true;
}
