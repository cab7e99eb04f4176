// The main window's design: the window and its fourteen units in design order (the first
// on top). The bindings of their events live with the handlers (app/main_window.cpp).
#include "resources/main_window_design.h"

#include "resources/image_ids.h"

namespace {

namespace units = main_window_units;

// The widths add up to 420 of the list's 440, so all six columns fit side by side with 20 to
// spare. Widening one by more than that pushes the last column past the edge.
constexpr ListColumn TASK_COLUMNS[] = {
    {"文件名", 120}, {"大小", 50}, {"进度", 50}, {"速度", 60}, {"剩余时间", 70}, {"已用时间", 70},
};

constexpr const char* TRAY_MENU_ITEMS[] = {"显示窗口", "退出软件"};

// Shared by the folder, delete, pause and start buttons, which start disabled and so each name a
// disabled image. The config button has flags of its own because it is usable from the start.
constexpr unsigned TASK_BUTTON = UNIT_VISIBLE | UNIT_DISABLED | UNIT_HAND_CURSOR;

// The picture buttons touch: each is 41 wide, so they start at 10, 51, 92, 133 and 174 and end at
// 215, before the ID label at 224. The banner comes last because it spans that whole strip, from
// -8 to 456 and down to 50 where the list begins; placed earlier, it would cover the buttons. The
// clipboard and hand-off timers carry interval 0, the value with which the handlers stop a timer,
// so they need a timer_interval() call before they can tick. Designated initialisers must follow
// the member order of UnitDesign.
constexpr UnitDesign UNITS[] = {
    {.kind = UnitKind::Button, .name = units::PARSE_BUTTON, .left = 360, .top = 16, .width = 64, .height = 24,
     .text = "立即解析", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_CENTRE},
    {.kind = UnitKind::TransLabel, .name = units::ID_LABEL, .left = 224, .top = 8, .width = 64, .height = 40,
     .text = "歌曲ID：", .flags = UNIT_VISIBLE | UNIT_CENTRE | UNIT_MIDDLE | UNIT_TRANSPARENT,
     .text_colour = rgb(0, 0, 0)},
    {.kind = UnitKind::EditBox, .name = units::ID_EDIT, .left = 288, .top = 16, .width = 64, .height = 24,
     .text = "3107734", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_BORDER | UNIT_CENTRE,
     .back_colour = rgb(255, 255, 255)},
    {.kind = UnitKind::Timer, .name = units::CLIPBOARD_TIMER, .left = 376, .top = 96, .width = 48, .height = 48, .flags = 0,
     .interval_ms = 0},
    {.kind = UnitKind::Timer, .name = units::HANDOFF_TIMER, .left = 304, .top = 96, .width = 40, .height = 40, .flags = 0,
     .interval_ms = 0},
    {.kind = UnitKind::Menu, .name = units::TRAY_MENU, .text = "托盘菜单", .flags = UNIT_HIDDEN_ITEM,
     .items = TRAY_MENU_ITEMS},
    {.kind = UnitKind::Timer, .name = units::REFRESH_TIMER, .left = 336, .top = 16, .width = 26, .height = 26, .flags = 0,
     .interval_ms = 1000},
    {.kind = UnitKind::PicBtn, .name = units::CONFIG_BUTTON, .left = 174, .top = 1, .width = 41, .height = 48,
     .flags = UNIT_VISIBLE | UNIT_HAND_CURSOR, .images = {.normal = IDB_CONFIG_NORMAL, .hot = IDB_CONFIG_HOT}},
    {.kind = UnitKind::PicBtn, .name = units::FOLDER_BUTTON, .left = 133, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_FOLDER_NORMAL, .hot = IDB_FOLDER_HOT, .disabled = IDB_FOLDER_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = units::DELETE_BUTTON, .left = 92, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_DELETE_NORMAL, .hot = IDB_DELETE_HOT, .disabled = IDB_DELETE_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = units::PAUSE_BUTTON, .left = 51, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_PAUSE_NORMAL, .hot = IDB_PAUSE_HOT, .disabled = IDB_PAUSE_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = units::START_BUTTON, .left = 10, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_START_NORMAL, .hot = IDB_START_HOT, .disabled = IDB_START_DISABLED}},
    {.kind = UnitKind::ListView, .name = units::TASK_LIST, .left = 0, .top = 50, .width = 440, .height = 150,
     .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_FULL_ROW_SELECT | UNIT_SINGLE_SELECT | UNIT_GRID_LINES |
              UNIT_CLICKABLE_HEADERS,
     .state_images = IDB_STATE_IMAGES, .state_image_size = 15, .columns = TASK_COLUMNS},
    {.kind = UnitKind::Label, .name = units::BANNER_LABEL, .left = -8, .top = 0, .width = 464, .height = 50,
     .flags = UNIT_VISIBLE, .back_colour = rgb(235, 245, 254)},
};

}  // namespace

// The list reaches 440 across and 200 down, which leaves 5 and 30 of the 445 by 230 given here; a
// taller list needs a taller window. The bindings are given as a function, so this table does not
// have to name any handler.
extern const WindowDesign main_window = {
    .name = "main_window",
    .caption = "青岚工坊晴声网解析工具 - 下载管理",
    .left = 0, .top = 0, .width = 445, .height = 230,
    .flags = WINDOW_FIXED_FRAME | WINDOW_SYSTEM_MENU | WINDOW_MINIMIZE_BOX | WINDOW_CENTRED,
    .background = BUTTON_FACE_COLOUR,
    .units = UNITS,
    .bindings = main_window_bindings,
};
