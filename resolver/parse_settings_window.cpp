// The parse-settings window's handlers and bindings: it shows the current quality and
// clipboard switch when it opens and changes them at once on every click.
#include "resolver/parse_settings_window.h"

#include "platform/window_toolkit.h"
#include "resolver/video_state.h"
#include "resources/parse_settings_window_design.h"

namespace {

namespace units = parse_settings_window_units;

UnitRef part(const char* name) { return unit(parse_settings_window, name); }

struct QualityButton {
  int quality;
  const char* radio;
};
constexpr QualityButton QUALITY_BUTTONS[] = {
    {QUALITY_SUPER_HD, units::SUPER_HD_RADIO},
    {QUALITY_HD, units::HD_RADIO},
    {QUALITY_SMOOTH, units::SMOOTH_RADIO},
};

// The clicked button has checked itself; the other two are unchecked here.
void choose_quality(int quality) {
  quality_choice = quality;
  for (const QualityButton& button : QUALITY_BUTTONS)
    if (button.quality != quality) unit_checked(part(button.radio), false);
}

void on_parse_settings_window_created() {
  unit_checked(part(units::AUTO_DETECT_CHECK), auto_detect_mode == AUTO_DETECT_ON);
  for (const QualityButton& button : QUALITY_BUTTONS)
    if (button.quality == quality_choice) unit_checked(part(button.radio), true);
}

void on_super_hd_radio_click() { choose_quality(QUALITY_SUPER_HD); }
void on_hd_radio_click() { choose_quality(QUALITY_HD); }
void on_smooth_radio_click() { choose_quality(QUALITY_SMOOTH); }

void on_auto_detect_check_click() {
  auto_detect_mode = unit_checked(part(units::AUTO_DETECT_CHECK)) ? AUTO_DETECT_ON : AUTO_DETECT_OFF;
}

constexpr Binding BINDINGS[] = {
    {"", UnitEvent::window_created, on_parse_settings_window_created},
    {units::SMOOTH_RADIO, UnitEvent::clicked, on_smooth_radio_click},
    {units::SUPER_HD_RADIO, UnitEvent::clicked, on_super_hd_radio_click},
    {units::HD_RADIO, UnitEvent::clicked, on_hd_radio_click},
    {units::AUTO_DETECT_CHECK, UnitEvent::clicked, on_auto_detect_check_click},
};

}  // namespace

std::span<const Binding> parse_settings_window_bindings() { return BINDINGS; }

// Modal, without an owner: returns once the window has been closed.
void on_config_button_click() { load_window(parse_settings_window, true); }
