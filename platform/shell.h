#pragma once
// The shell: default actions on files, folders and web addresses.
#include <string>

// The shell's "open" action on an address, which shows it in the web browser.
bool open_web_page(const std::string& url);

// The shell's default action on a path, with no parameters, no working directory and a
// normally shown window: a folder opens, a file opens with its registered application.
bool shell_execute(const std::string& path);
