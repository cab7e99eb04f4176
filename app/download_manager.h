#pragma once
// The second half of the start-up: single instance, data folders, download engine,
// fixed drives, saved task list, window-handle file.
#include <string>

// True when a named event of that name already exists; otherwise creates it (kept for
// the rest of the process's life) and gives false.
bool is_already_running(const std::string& event_name);

// Either returns with this instance ready as the first one, or, when another instance
// runs, shows that one's main window and ends this process with exit code 0.
void init_download_manager();
