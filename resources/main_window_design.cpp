// The main window's design: the window, its fourteen units in design order (the first on
// top), and the bindings of their events to the program's handlers.
#include "resources/main_window_design.h"

#include "app/program.h"
#include "app/task_buttons.h"
#include "app/task_list_refresh.h"
#include "resolver/clipboard_watch.h"
#include "resolver/handoff.h"
#include "resolver/parse_settings_window.h"
#include "resources/image_ids.h"

namespace {

constexpr ListColumn TASK_COLUMNS[] = {
    {"文件名", 120}, {"大小", 50}, {"进度", 50}, {"速度", 60}, {"剩余时间", 70}, {"已用时间", 70},
};

constexpr const char* TRAY_MENU_ITEMS[] = {"显示窗口", "退出软件"};

constexpr unsigned TASK_BUTTON = UNIT_VISIBLE | UNIT_DISABLED | UNIT_HAND_CURSOR;

constexpr UnitDesign UNITS[] = {
    {.kind = UnitKind::Button, .name = "按钮1", .left = 360, .top = 16, .width = 64, .height = 24,
     .text = "立即解析", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_CENTRE},
    {.kind = UnitKind::TransLabel, .name = "透明标签1", .left = 224, .top = 8, .width = 64, .height = 40,
     .text = "歌曲ID：", .flags = UNIT_VISIBLE | UNIT_CENTRE | UNIT_MIDDLE | UNIT_TRANSPARENT,
     .text_colour = rgb(0, 0, 0)},
    {.kind = UnitKind::EditBox, .name = "编辑框1", .left = 288, .top = 16, .width = 64, .height = 24,
     .text = "3107734", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_BORDER | UNIT_CENTRE,
     .back_colour = rgb(255, 255, 255)},
    {.kind = UnitKind::Timer, .name = "时钟3", .left = 376, .top = 96, .width = 48, .height = 48, .flags = 0,
     .interval_ms = 0},
    {.kind = UnitKind::Timer, .name = "时钟2", .left = 304, .top = 96, .width = 40, .height = 40, .flags = 0,
     .interval_ms = 0},
    {.kind = UnitKind::Menu, .name = "托盘菜单", .text = "托盘菜单", .flags = UNIT_HIDDEN_ITEM,
     .items = TRAY_MENU_ITEMS},
    {.kind = UnitKind::Timer, .name = "时钟1", .left = 336, .top = 16, .width = 26, .height = 26, .flags = 0,
     .interval_ms = 1000},
    {.kind = UnitKind::PicBtn, .name = "图形按钮_配置", .left = 174, .top = 1, .width = 41, .height = 48,
     .flags = UNIT_VISIBLE | UNIT_HAND_CURSOR, .images = {.normal = IDB_CONFIG_NORMAL, .hot = IDB_CONFIG_HOT}},
    {.kind = UnitKind::PicBtn, .name = "图形按钮_目录", .left = 133, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_FOLDER_NORMAL, .hot = IDB_FOLDER_HOT, .disabled = IDB_FOLDER_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = "图形按钮_删除", .left = 92, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_DELETE_NORMAL, .hot = IDB_DELETE_HOT, .disabled = IDB_DELETE_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = "图形按钮_暂停", .left = 51, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_PAUSE_NORMAL, .hot = IDB_PAUSE_HOT, .disabled = IDB_PAUSE_DISABLED}},
    {.kind = UnitKind::PicBtn, .name = "图形按钮_开始", .left = 10, .top = 1, .width = 41, .height = 48,
     .flags = TASK_BUTTON,
     .images = {.normal = IDB_START_NORMAL, .hot = IDB_START_HOT, .disabled = IDB_START_DISABLED}},
    {.kind = UnitKind::ListView, .name = "超级列表框1", .left = 0, .top = 50, .width = 440, .height = 150,
     .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_FULL_ROW_SELECT | UNIT_SINGLE_SELECT | UNIT_GRID_LINES |
              UNIT_CLICKABLE_HEADERS,
     .state_images = IDB_STATE_IMAGES, .state_image_size = 15, .columns = TASK_COLUMNS},
    {.kind = UnitKind::Label, .name = "标签1", .left = -8, .top = 0, .width = 464, .height = 50,
     .flags = UNIT_VISIBLE, .back_colour = rgb(235, 245, 254)},
};

const Binding BINDINGS[] = {
    {"", UnitEvent::window_created, on_main_window_created},
    {"", UnitEvent::window_destroying, on_main_window_destroyed},
    {"按钮1", UnitEvent::button_clicked, on_parse_button_click},
    {"时钟3", UnitEvent::timer_tick, on_clipboard_timer_tick},
    {"时钟2", UnitEvent::timer_tick, on_handoff_timer_tick},
    {"时钟1", UnitEvent::timer_tick, on_refresh_timer_tick},
    {"图形按钮_配置", UnitEvent::picture_button_clicked, on_config_button_click},
    {"图形按钮_目录", UnitEvent::picture_button_clicked, on_folder_button_click},
    {"图形按钮_删除", UnitEvent::picture_button_clicked, on_delete_button_click},
    {"图形按钮_暂停", UnitEvent::picture_button_clicked, on_pause_button_click},
    {"图形按钮_开始", UnitEvent::picture_button_clicked, on_start_button_click},
    {"超级列表框1", UnitEvent::mouse_double_click, on_task_list_double_click},
    {"超级列表框1", UnitEvent::list_clicked, on_task_list_click},
    {"超级列表框1", UnitEvent::key_down, on_task_list_key_down},
};

}  // namespace

extern const WindowDesign main_window = {
    .name = "main_window",
    .caption = "青岚工坊晴声网解析工具 - 下载管理",
    .left = 0, .top = 0, .width = 445, .height = 230,
    .flags = WINDOW_FIXED_FRAME | WINDOW_SYSTEM_MENU | WINDOW_MINIMIZE_BOX | WINDOW_CENTRED,
    .background = BUTTON_FACE_COLOUR,
    .units = UNITS,
    .bindings = BINDINGS,
};
