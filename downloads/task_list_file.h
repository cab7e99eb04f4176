#pragma once
// The saved task list: ".\Data\taskbook.ini" with a resume file per task beside it,
// consumed once at start. Nothing in the program writes these files.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "downloads/download_tasks.h"
#include "platform/ini_text.h"

inline constexpr const char* DATA_FOLDER = ".\\Data";
inline constexpr const char* SKIN_FOLDER = ".\\Skin";
inline constexpr const char* TASK_LIST_FILE = ".\\Data\\taskbook.ini";
inline constexpr int32_t TASK_LIST_LOAD = 1;
// A list beyond either bound was never one that anyone kept, and is left alone. A
// restored task holds 1 to 2 KiB under Wine, its row included, so the most tasks hold a
// few MiB and load in a fraction of a second; a saved task's section takes about 300
// bytes, so the most bytes hold the most tasks even with long addresses, and reading and
// indexing them holds a few MiB more until the rows are in (docs/benchmarks.md). Without
// the bound on tasks, the smallest sections would give one task per few bytes.
inline constexpr std::size_t TASK_LIST_MAX_BYTES = 1024 * 1024;
inline constexpr int32_t TASK_LIST_MAX_TASKS = 2000;

// When either data folder is missing, creates ".\Data" and then ".\Skin"; a folder that
// already exists is left as it is.
void ensure_data_folders();

// The numbers of the task sections to load from the file, in list order: every section
// present up to the stated count, with the missing numbers between them that the bounds
// allow (see the definition); a missing one gives an empty task. Nothing when more than
// TASK_LIST_MAX_TASKS sections are present.
std::optional<std::vector<int32_t>> saved_task_sections(const IniIndex& file);
// The nine saved members of the task of section `section`; a missing key or section
// gives an empty text or 0. Nothing else of the record is filled.
DownloadTask read_saved_task(const IniIndex& file, int32_t section);
// The resume file of a task: ".\Data\" and the decimal task_id.
std::string resume_file_name(int32_t task_id);

// Mode TASK_LIST_LOAD: appends a task and a row of the task list per saved task, reads
// and removes their resume files, deletes the task-list file, starts no transfer and
// returns true; a file beyond TASK_LIST_MAX_BYTES or TASK_LIST_MAX_TASKS is left as it
// is, nothing is loaded and the result is false. No other mode exists (the list is
// never saved); it does nothing and returns false. UI thread, during start-up, while
// task_list is still empty.
bool load_or_save_task_list(int32_t mode);
