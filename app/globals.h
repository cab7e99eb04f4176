#pragma once
// The program-wide state, owned by the program for its whole run and released by the
// exit routine. Texts start empty and numbers at 0.
#include <string>
#include <vector>

#include "downloads/new_download_window.h"  // saved_download_dir, fixed_drives
#include "resolver/handoff.h"      // handoff_flag
#include "resolver/video_state.h"  // the video resolution's switches and last lookup
#include "skin/skin.h"             // skin_module, skin_data and the kit's values

extern int selected_task;
