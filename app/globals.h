#pragma once
// The program-wide state, owned by the program for its whole run and released by the
// exit routine. Texts start empty and numbers at 0.
#include <string>
#include <vector>

#include "module_loader/in_memory_module.h"
#include "platform/files.h"
// The video resolution keeps its own part of the state.
#include "resolver/video_state.h"

extern int selected_task;
extern std::string handoff_flag;
extern std::string saved_download_dir;
extern std::vector<std::string>* fixed_drives;
extern InMemoryModule* skin_module;
extern ByteBuffer skin_data;
extern int skin_arg_1, skin_arg_2, skin_arg_3;
