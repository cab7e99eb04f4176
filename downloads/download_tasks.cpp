#include "downloads/download_tasks.h"

#include "downloads/task_rows.h"

TaskList* task_list = nullptr;

namespace {
void (*task_buttons_update)() = nullptr;
}

void register_task_buttons_update(void (*update)()) { task_buttons_update = update; }

void run_task_buttons_update() {
  if (task_buttons_update) task_buttons_update();
}

void add_download_task(const std::string& url, const std::string& save_dir, const std::string& file_name,
                       int32_t speed_limit, int32_t connection_count, const std::string& ftp_user,
                       const std::string& ftp_password) {
  DownloadTask& task = task_list->append();
  task.url = url;
  task.state = TASK_DOWNLOADING;
  task.save_dir = save_dir;
  task.file_name = file_name;
  task.elapsed_seconds = 0;
  task.resume_state.clear();

  TaskParam& params = task.task_params;
  params.task_flags = TASK_FLAG_DOWNLOAD;
  params.source_url = url;
  params.local_file = save_dir + file_name + ".tmp";
  // An argument of 0 or "" counts as not given and keeps the engine's default.
  if (connection_count != 0) params.connection_count = connection_count;
  if (!ftp_user.empty()) params.ftp_user = ftp_user;
  if (!ftp_password.empty()) params.ftp_password = ftp_password;
  if (speed_limit != 0) params.speed_limit = speed_limit;
  params.event_callback = forward_download_event;

  // A refused start leaves the task listed, never moving, until it is deleted.
  download_start(task.download, params);

  // The engine's events for this task are handled on this (the UI) thread, so none of
  // them can be handled before the row below exists.
  const int row = append_task_row();
  set_task_cell(row, CELL_FILE_NAME, file_name);
  set_task_row_image(row, ROW_IMAGE_ACTIVE);
  set_task_cell(row, CELL_ELAPSED, "00:00:00");
}
