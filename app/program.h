#pragma once
// The program's frame: start-up, the exit routine and the main window's own handlers.

void init_globals();
void free_globals();
void on_main_window_created();
void on_main_window_destroyed();
