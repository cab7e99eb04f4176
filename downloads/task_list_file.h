#pragma once
// The saved task list: ".\Data\taskbook.ini" with a resume file per task beside it,
// consumed once at start. Nothing in the program writes these files.
#include <cstdint>

#include "downloads/download_tasks.h"
#include "platform/ini_text.h"

inline constexpr const char* DATA_FOLDER = ".\\Data";
inline constexpr const char* SKIN_FOLDER = ".\\Skin";
inline constexpr const char* TASK_LIST_FILE = ".\\Data\\taskbook.ini";
inline constexpr int32_t TASK_LIST_LOAD = 1;

// When either data folder is missing, creates ".\Data" and then ".\Skin"; a folder that
// already exists is left as it is.
void ensure_data_folders();

// The number of task sections to load from the file, never more than its sections can
// give (see the definition).
int32_t saved_task_count(const IniIndex& file);
// The nine saved members of the task of section `section`; a missing key or section
// gives an empty text or 0. Nothing else of the record is filled.
DownloadTask read_saved_task(const IniIndex& file, int32_t section);
// The resume file of a task: ".\Data\" and the decimal task_id.
std::string resume_file_name(int32_t task_id);

// Mode TASK_LIST_LOAD: appends a task and a row of the task list per saved task, reads
// and removes their resume files, deletes the task-list file, starts no transfer and
// returns true. No other mode exists (the list is never saved); it does nothing and
// returns false. UI thread, during start-up, while task_list is still empty.
bool load_or_save_task_list(int32_t mode);
