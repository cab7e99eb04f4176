#include "app/program.h"

#include "app/download_manager.h"
#include "app/globals.h"
#include "app/task_buttons.h"
#include "downloads/download_tasks.h"
#include "platform/files.h"
#include "platform/message_box.h"
#include "platform/runtime.h"
#include "platform/shell.h"
#include "platform/window_toolkit.h"
#include "resolver/settings_file.h"
#include "resources/builtin_texts.h"
#include "resources/main_window_design.h"
#include "resources/service_addresses.h"
#include "skin/skin.h"

int run_program() {
  init_runtime();
  init_globals();
  register_exit_routine(free_globals);
  load_skin_engine_dll();
  load_start_window(main_window);
  run_message_loop();
  return 0;
}

void init_globals() {
  task_list = new TaskList();
  register_task_buttons_update(update_task_buttons);
  fixed_drives = new std::vector<std::string>();
  skin_module = new_module();
}

void free_globals() {
  for (std::string* text : {&last_clipboard_text, &clipboard_video_id, &video_name, &artist_names, &url_smooth,
                            &url_hd, &url_super_hd, &chosen_video_url})
    std::string().swap(*text);
  // Each record's download is released with it, which stops a transfer still running.
  if (task_list) task_list->clear();
  delete task_list;
  task_list = nullptr;
  std::string().swap(handoff_flag);
  std::string().swap(saved_download_dir);
  delete fixed_drives;
  fixed_drives = nullptr;
  // The skin kit stays mapped: destroying the instance leaves the image in place.
  delete_module(skin_module);
  skin_module = nullptr;
  ByteBuffer().swap(skin_data);
}

void on_main_window_created() {
  attach_skin();
  if (!file_exists(settings_ini())) write_file(settings_ini(), DEFAULT_SETTINGS_TEXT);
  if (message_box(USAGE_TEXT, MESSAGE_BOX_YES_NO | MESSAGE_BOX_TOPMOST, "提示：是否打开晴声网网址？") ==
      MESSAGE_ANSWER_YES)
    open_web_page(SERVICE_HOME_URL);
  init_download_manager();
  quality_choice = QUALITY_SUPER_HD;
  attach_skin();
  timer_interval(unit(main_window, main_window_units::HANDOFF_TIMER), 1000);
  timer_interval(unit(main_window, main_window_units::CLIPBOARD_TIMER), 300);
  auto_detect_mode = AUTO_DETECT_ON;
}

// Closing the main window, however it happens, ends the process at once: nothing is
// saved and running transfers end with the process.
void on_main_window_destroyed() { end_process_now(0); }
