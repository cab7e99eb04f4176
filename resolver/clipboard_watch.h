#pragma once
// The clipboard watch and the parse button of the main window.
void on_clipboard_timer_tick();
void on_parse_button_click();
