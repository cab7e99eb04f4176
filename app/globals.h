#pragma once
// The program-wide state, owned by the program for its whole run and released by the
// exit routine. Texts start empty and numbers at 0.
#include <string>
#include <vector>

#include "downloads/new_download_window.h"  // saved_download_dir, fixed_drives
#include "module_loader/in_memory_module.h"
#include "platform/files.h"
#include "resolver/handoff.h"  // handoff_flag

extern int auto_detect_mode;
extern std::string last_clipboard_text;
extern std::string clipboard_video_id;
extern std::string video_name;
extern std::string artist_names;
extern std::string url_smooth;
extern std::string url_hd;
extern std::string url_super_hd;
extern int quality_choice;
extern std::string chosen_video_url;
extern int selected_task;
extern InMemoryModule* skin_module;
extern ByteBuffer skin_data;
extern int skin_arg_1, skin_arg_2, skin_arg_3;

inline constexpr int AUTO_DETECT_ON = 1;
inline constexpr int AUTO_DETECT_OFF = 2;
inline constexpr int QUALITY_SUPER_HD = 1;
inline constexpr int QUALITY_HD = 2;
inline constexpr int QUALITY_SMOOTH = 3;
