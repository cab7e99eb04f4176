// The parse-settings window's design: one row of quality buttons, 超清 高清 流畅 from left
// to right after their label, and the clipboard switch below them. The bindings live with
// the handlers (resolver/parse_settings_window.cpp).
#include "resources/parse_settings_window_design.h"

namespace {

namespace units = parse_settings_window_units;

constexpr unsigned CHOICE = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_MIDDLE;

constexpr UnitDesign UNITS[] = {
    {.kind = UnitKind::TransLabel, .name = units::QUALITY_LABEL, .left = 8, .top = 14, .width = 48, .height = 16,
     .text = "流畅度：", .flags = UNIT_VISIBLE | UNIT_MIDDLE | UNIT_TRANSPARENT, .text_colour = rgb(0, 0, 0)},
    {.kind = UnitKind::RadioButton, .name = units::SMOOTH_RADIO, .left = 192, .top = 16, .width = 48, .height = 16,
     .text = "流畅", .flags = CHOICE},
    {.kind = UnitKind::RadioButton, .name = units::SUPER_HD_RADIO, .left = 64, .top = 16, .width = 48, .height = 16,
     .text = "超清", .flags = CHOICE},
    {.kind = UnitKind::RadioButton, .name = units::HD_RADIO, .left = 128, .top = 16, .width = 56, .height = 16,
     .text = "高清", .flags = CHOICE},
    {.kind = UnitKind::CheckBox, .name = units::AUTO_DETECT_CHECK, .left = 64, .top = 48, .width = 112, .height = 24,
     .text = "自动探测剪切板", .flags = CHOICE},
};

}  // namespace

extern const WindowDesign parse_settings_window = {
    .name = "parse_settings_window",
    .caption = "解析设置",
    .left = 50, .top = 50, .width = 251, .height = 104,
    .flags = WINDOW_FIXED_FRAME | WINDOW_SYSTEM_MENU | WINDOW_CENTRED | WINDOW_ESC_CLOSES,
    .background = BUTTON_FACE_COLOUR,
    .units = UNITS,
    .bindings = parse_settings_window_bindings,
};
