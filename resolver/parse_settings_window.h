#pragma once
// The parse-settings window, opened from the main window's settings button.
void on_config_button_click();
