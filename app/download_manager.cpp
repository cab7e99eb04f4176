#include "app/download_manager.h"

#include <string>

#include "app/globals.h"
#include "downloads/task_list_file.h"
#include "platform/download_engine.h"
#include "platform/drives.h"
#include "platform/files.h"
#include "platform/runtime.h"
#include "platform/single_instance.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

namespace {

constexpr const char* INSTANCE_EVENT = "Silver_Comet";
// The first instance's main window, for later instances to show.
constexpr const char* WINDOW_HANDLE_FILE = ".\\Data\\hwnd";

// A second instance brings the first one's window back and ends; it touches nothing in
// the data folder.
[[noreturn]] void hand_over_to_first_instance() {
  show_window_normal(read_window_handle_file(WINDOW_HANDLE_FILE));
  exit_process(0);
}

}  // namespace

// The event is tested and then created in two steps, so two instances started at the
// same moment may both run as first instances.
bool is_already_running(const std::string& event_name) {
  if (open_named_event(event_name)) return true;
  create_named_event(event_name);
  return false;
}

void init_download_manager() {
  if (is_already_running(INSTANCE_EVENT)) hand_over_to_first_instance();
  ensure_data_folders();
  // The receive buffer is given; 0 and 0 leave the retry wait and count at the engine's
  // defaults.
  download_engine_init(20480, 0, 0);
  *fixed_drives = list_drives(DRIVE_KIND_FIXED);
  if (file_exists(TASK_LIST_FILE)) load_or_save_task_list(TASK_LIST_LOAD);
  // Written last, so that a later instance finds the handle only once the list is loaded.
  write_window_handle_file(WINDOW_HANDLE_FILE, window_handle_of(main_window));
}
