#pragma once
#include "platform/window_design.h"

// The window in which the quality that the clipboard watch picks is chosen and the watch
// switched; loaded modally from the main window's settings button.
extern const WindowDesign parse_settings_window;
// Its bindings, defined with its handlers.
std::span<const Binding> parse_settings_window_bindings();

namespace parse_settings_window_units {
inline constexpr const char* QUALITY_LABEL = "透明标签1";
inline constexpr const char* SMOOTH_RADIO = "单选框3";
inline constexpr const char* SUPER_HD_RADIO = "单选框2";
inline constexpr const char* HD_RADIO = "单选框1";
inline constexpr const char* AUTO_DETECT_CHECK = "选择框1";
}  // namespace parse_settings_window_units
