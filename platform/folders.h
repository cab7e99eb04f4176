#pragma once
// Folders: whether one exists, and the shell's dialog in which the user picks one.
#include <string>

// True only for a folder; false for a file of that name or nothing at all.
bool folder_exists(const std::string& path);

// The shell's modal folder dialog with an edit field and the given title, folders only,
// owned by the active window; every window of the program is disabled while it shows.
// The chosen folder's path ("C:\" for a drive's root, any other folder without a final
// "\"), or "" when the user cancels or picks something that is no file-system folder.
std::string browse_for_folder(const std::string& title);
