// The adapter between the download engine's events and the download tasks.
#include <string>

#include "downloads/download_tasks.h"
#include "downloads/size_time_texts.h"
#include "downloads/task_rows.h"
#include "platform/files.h"
#include "platform/ui_thread_call.h"

namespace {

// The events that change anything; every other one is answered 0 and changes nothing.
bool changes_tasks(int event) {
  return event == ENGINE_EVENT_SIZE_KNOWN || event == ENGINE_EVENT_TASK_ENDED || event == ENGINE_EVENT_SEGMENT_MOVED ||
         event == ENGINE_EVENT_WORKER_FAILED;
}

void on_size_known(int index, int handle, int32_t size) {
  DownloadTask& task = task_list->at(index);
  // Sizes are 32-bit here; a size the engine could not tell within them counts as unknown
  // rather than showing a negative size.
  if (size >= 0) set_task_cell(index - 1, CELL_SIZE, format_byte_size(size));
  task.task_id = handle;
  task.total_size = size >= 0 ? size : 0;
  task.state = TASK_DOWNLOADING;
}

void on_task_ended(int index, int32_t bytes_present) {
  DownloadTask& task = task_list->at(index);
  if (bytes_present != task.total_size) return;
  const int row = index - 1;
  set_task_row_image(row, ROW_IMAGE_FINISHED);
  task.state = TASK_FINISHED;
  task.progress_text = "100%";
  set_task_cell(row, CELL_PROGRESS, task.progress_text);
  set_task_cell(row, CELL_SPEED, " ");
  set_task_cell(row, CELL_REMAINING, " ");
  // Never replaces a file of the final name: then the data stays in the ".tmp" file.
  move_file(task.save_dir + task.file_name + ".tmp", task.save_dir + task.file_name);
  run_task_buttons_update();
}

void on_segment_moved(int index) {
  set_task_row_image(index - 1, ROW_IMAGE_ACTIVE);
  task_list->at(index).state = TASK_DOWNLOADING;
}

void on_worker_failed(int index) {
  if (index != 0) {
    task_list->remove(index);  // releasing its download stops the task's other workers
    delete_task_row(index - 1);
  }
  run_task_buttons_update();
}

}  // namespace

int find_task_by_handle(int handle) {
  if (!task_list) return 0;
  for (int i = 1; i <= task_list->count(); ++i)
    if (download_task_handle(task_list->at(i).download) == handle) return i;
  return 0;
}

int on_download_event(int event, int, int value, int, int handle) {
  // ENGINE_EVENT_FILE_EXISTS and the other events that change nothing return before the
  // task list is looked at, so they touch nothing shared; 0 lets the engine pick another
  // free name for an existing local file.
  if (!changes_tasks(event)) return 0;
  const int index = find_task_by_handle(handle);
  if (event == ENGINE_EVENT_WORKER_FAILED) {
    on_worker_failed(index);
    return 0;
  }
  if (index == 0) return 0;
  if (event == ENGINE_EVENT_SIZE_KNOWN) on_size_known(index, handle, value);
  else if (event == ENGINE_EVENT_TASK_ENDED) on_task_ended(index, value);
  else on_segment_moved(index);
  return 0;
}

// The threading rule of the download tasks. task_list, its records, the task list's rows
// and the task buttons belong to the UI thread. Every event that changes them is handled
// on the UI thread while the engine thread that delivers it waits for the result, so no
// handling runs at the same time as a UI-thread routine or another event, and
// ENGINE_EVENT_TASK_ENDED is handled completely before the engine empties the task's
// Download. The UI thread takes such an event whenever it serves messages, also inside a
// handler that has a message box, a modal window or the folder dialog open: after one of
// those returns, the task list may have changed. ENGINE_EVENT_FILE_EXISTS (asked by a
// worker) and the events that change nothing are answered on the thread that delivers
// them, touching nothing. The UI thread waits for engine threads only inside stop and
// release, which wait for workers alone, and workers never wait for the UI thread: no two
// threads can wait for each other.
int forward_download_event(int event, int worker, int value, int extra, int handle) {
  if (!changes_tasks(event)) return on_download_event(event, worker, value, extra, handle);
  return run_on_ui_thread([&] { return on_download_event(event, worker, value, extra, handle); });
}
