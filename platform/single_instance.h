#pragma once
// What one instance of the program needs of another: a named event as the mark of a
// running instance, and the show of the other instance's window by its handle.
#include <cstdint>
#include <string>

// True when a named event of that name exists (OpenEventA, all access, not inherited).
// A handle it opens stays open until the process ends.
bool open_named_event(const std::string& name);
// Creates the named event (CreateEventA: no security attributes, auto-reset, not
// signalled). Its handle stays open until the process ends, which is what keeps the
// event in existence.
void create_named_event(const std::string& name);

// ShowWindow with SW_SHOWNORMAL on a window given by its handle as a number: shows it and
// restores it when minimised. Handle 0 or a window that is gone does nothing.
void show_window_normal(std::intptr_t handle);

// The window-handle file, through which a later instance finds the first one's window:
// the handle in decimal digits, with no line end and no NUL, read by the digits it
// begins with. The write's result is not looked at; a missing file, or one that does not
// begin with a digit, reads as handle 0.
void write_window_handle_file(const std::string& path, std::intptr_t handle);
std::intptr_t read_window_handle_file(const std::string& path);
