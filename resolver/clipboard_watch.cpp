#include "resolver/clipboard_watch.h"

// Not built yet: arrive with the video resolution.
void on_clipboard_timer_tick() {}
void on_parse_button_click() {}
