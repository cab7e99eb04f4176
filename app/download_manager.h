#pragma once
// The second half of the start-up: single instance, data folders, download engine,
// fixed drives, saved task list, window-handle file.
void init_download_manager();
