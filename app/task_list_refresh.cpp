#include "app/task_list_refresh.h"

#include <cstdint>

#include "downloads/download_tasks.h"
#include "downloads/size_time_texts.h"
#include "downloads/task_rows.h"
#include "platform/number_text.h"

namespace {

// The remaining time in whole seconds; 0 (shown as --:--:--) when nothing came in the
// last second. The quotient is below 2^31 because the bytes left are.
int32_t remaining_seconds(int32_t total_size, int32_t bytes_done, int32_t bytes_per_second) {
  if (bytes_per_second <= 0) return 0;
  return static_cast<int32_t>((static_cast<double>(total_size) - bytes_done) / bytes_per_second);
}

void refresh_task(DownloadTask& task, int row) {
  task.bytes_done = download_bytes_present(task.download);
  if (task.bytes_done <= 0) {
    task.bytes_done = 0;
    set_task_cell(row, CELL_SPEED, " ");
    return;
  }
  // Without a size, or with more bytes than it, progress and remaining time are not
  // known: their cells keep what they showed, and nothing is divided by the size.
  const bool size_known = task.total_size >= task.bytes_done;
  if (size_known) {
    task.progress_text = format_number(task.bytes_done * 100.0 / task.total_size, 2) + "%";
    set_task_cell(row, CELL_PROGRESS, task.progress_text);
  }
  const int32_t received = download_bytes_since_last(task.download);
  set_task_cell(row, CELL_SPEED, format_number(received / 1024.0, 0) + " KB");
  if (size_known)
    set_task_cell(row, CELL_REMAINING, format_seconds_hms(remaining_seconds(task.total_size, task.bytes_done, received)));
  // A saved count may already stand at the largest one; it is held there.
  if (task.resume_state.empty() && task.elapsed_seconds < INT32_MAX) ++task.elapsed_seconds;
  set_task_cell(row, CELL_ELAPSED, format_seconds_hms(task.elapsed_seconds));
}

}  // namespace

void on_refresh_timer_tick() {
  if (!task_list) return;
  const TaskRowBatch written_together;
  const int count = task_list->count();
  for (int i = 1; i <= count; ++i) refresh_task(task_list->at(i), i - 1);
}
