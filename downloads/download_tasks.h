#pragma once
// The download tasks: one DownloadTask per download in task_list, shown row for row by
// main_window's task list, and the one routine through which a new download enters it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/download_engine.h"
#include "platform/files.h"

// Task states; a task's row shows the state image with the same number.
inline constexpr int32_t TASK_DOWNLOADING = 0;
inline constexpr int32_t TASK_PAUSED = 1;
inline constexpr int32_t TASK_FINISHED = 4;
inline constexpr int ROW_IMAGE_ACTIVE = 0;
inline constexpr int ROW_IMAGE_PAUSED = 1;
inline constexpr int ROW_IMAGE_FINISHED = 4;

// One download. The member order is fixed.
struct DownloadTask {
  std::string url;
  int32_t task_id = 0;
  int32_t state = TASK_DOWNLOADING;
  std::string save_dir;  // ends in "\"
  std::string file_name;
  int32_t total_size = 0;
  int32_t bytes_done = 0;
  std::string progress_text;
  int32_t elapsed_seconds = 0;
  TaskParam task_params;
  Download download;
  ByteBuffer resume_state;
};

// The 1-based list of owned records; element i is row i - 1 of the task list. Every
// change of its length goes with the same change of the rows.
class TaskList {
 public:
  int count() const { return static_cast<int>(tasks_.size()); }
  // Element index, 1-based; index must be within 1..count().
  DownloadTask& at(int index) { return *tasks_[static_cast<std::size_t>(index - 1)]; }
  // Appends a new record with every member empty or 0 and returns it.
  DownloadTask& append() { return *tasks_.emplace_back(std::make_unique<DownloadTask>()); }
  // Removes and destroys element index (its download released); later ones move up.
  void remove(int index) { tasks_.erase(tasks_.begin() + (index - 1)); }
  void clear() { tasks_.clear(); }

 private:
  std::vector<std::unique_ptr<DownloadTask>> tasks_;
};

// Created empty by init_globals, released by the exit routine.
extern TaskList* task_list;

// Appends a task, starts the engine on save_dir + file_name + ".tmp" and appends its row,
// as one unit with respect to the engine's events. An optional argument that is 0 or
// empty keeps the engine's default. UI thread only.
void add_download_task(const std::string& url, const std::string& save_dir, const std::string& file_name,
                       int32_t speed_limit = 0, int32_t connection_count = 0, const std::string& ftp_user = "",
                       const std::string& ftp_password = "");

// The event callback every task's parameters name. Called on the engine's threads; see
// the definition for which thread handles what.
int forward_download_event(int event, int worker, int value, int extra, int handle);
// Turns one engine event into changes of task_list, its rows and the task buttons;
// always 0. Runs where forward_download_event lets it run.
int on_download_event(int event, int worker, int value, int extra, int handle);
// The 1-based index of the task whose download holds the engine task `handle`, 0 for none.
int find_task_by_handle(int handle);

// The main window's routine that sets the task buttons from the selected task; the
// download tasks run it after the changes that the engine's events make. Registered by
// the program at start; until then nothing runs.
void register_task_buttons_update(void (*update)());
void run_task_buttons_update();
