#pragma once
// The new-download window's handlers: its input checks, folder choice and disk-space
// text, and the start of a download from it. UI thread only.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/window_toolkit.h"

// The value of "下载目录" as last read when the window was created.
extern std::string saved_download_dir;
// The fixed drives' names ("C:", "D:", ...), filled once at start and only read here.
extern std::vector<std::string>* fixed_drives;

// Kinds of validate_download_input.
inline constexpr int32_t CHECK_URL = 1;
inline constexpr int32_t CHECK_FILE_NAME = 2;  // the name, then the address in the address box
inline constexpr int32_t CHECK_FORM = 3;       // the captions the other two checks left

// 1 when the input passes, 0 when not (or for another kind). CHECK_URL and CHECK_FILE_NAME
// write their message, "" when they pass, into status_label; CHECK_FILE_NAME hands the
// name back trimmed of spaces at both ends. CHECK_FORM writes nothing.
int32_t validate_download_input(int32_t kind, std::string& url, std::string& file_name, UnitRef status_label);

// Writes the disk-space text for a save path (or why the path is refused) into label.
void show_disk_space(const std::string& path, UnitRef label);
// The disk-space text of a drive with these kilobyte counts.
std::string disk_space_text(int64_t total_kb, int64_t free_kb);

// 1 when no file of the target's name nor its ".tmp" is left (the user agreed to remove
// those that were there) and the boxes still hold what the questions were about, 0 when
// the download must not go on.
int32_t confirm_overwrite();
// 1 when every folder level of path is present afterwards, 0 when one cannot be made,
// exists as a file, or the path is too short.
int32_t make_directory_path(const std::string& path);

void on_new_download_window_created();
void on_url_edit_changed();
void on_file_name_edit_changed();
void on_change_dir_button_click();
void on_save_path_combo_edit_changed();
void on_download_button_click();
void on_cancel_button_click();
void on_new_download_window_destroyed();
