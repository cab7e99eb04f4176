#include "resolver/parse_settings_window.h"

// Not built yet: arrives with the parse-settings window.
void on_config_button_click() {}
