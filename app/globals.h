#pragma once
// The program-wide state, owned by the program for its whole run and released by the
// exit routine. Texts start empty and numbers at 0.
#include <string>
#include <vector>

#include "downloads/new_download_window.h"  // saved_download_dir, fixed_drives
#include "module_loader/in_memory_module.h"
#include "platform/files.h"
#include "resolver/handoff.h"      // handoff_flag
#include "resolver/video_state.h"  // the video resolution's switches and last lookup

extern int selected_task;
extern InMemoryModule* skin_module;
extern ByteBuffer skin_data;
extern int skin_arg_1, skin_arg_2, skin_arg_3;
