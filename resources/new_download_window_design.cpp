// The new-download window's design: the window and its eleven units in design order (the
// first on top). Its bindings live with the handlers (downloads/new_download_window.cpp).
//
// The disk-space label and the status label lie wholly outside the client area, so the
// user never sees the results of the input checks; their captions still carry those
// results for the download button's form check.
#include "resources/new_download_window_design.h"

namespace {

namespace units = new_download_window_units;

constexpr int GB2312_CHARSET_CODE = 134;
// As in a GDI LOGFONT, a negative height gives the character height without internal leading, here
// 13, while a positive one would give the cell height. Weight 700 is bold.
constexpr FontDesign BOLD_SONG = {.face = "宋体", .height = -13, .weight = 700, .charset = GB2312_CHARSET_CODE};
constexpr Rgb BLACK = rgb(0, 0, 0);
constexpr Rgb WHITE = rgb(255, 255, 255);

constexpr unsigned CAPTION_LABEL = UNIT_VISIBLE | UNIT_MIDDLE;
// The file name box uses these flags as they are. The address box adds UNIT_DISABLED, so its text
// comes from code such as the hand-off and not from typing.
constexpr unsigned EDIT_BOX = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_BORDER;

constexpr UnitDesign UNITS[] = {
    {.kind = UnitKind::Button, .name = units::DOWNLOAD_BUTTON, .left = 80, .top = 110, .width = 96, .height = 24,
     .text = "立即下载", .flags = UNIT_VISIBLE | UNIT_TAB_STOP},
    {.kind = UnitKind::ComboBox, .name = units::SAVE_PATH_COMBO, .left = 70, .top = 80, .width = 220, .height = 20,
     .text = "C:\\", .flags = UNIT_VISIBLE | UNIT_DISABLED | UNIT_TAB_STOP},
    {.kind = UnitKind::Label, .name = units::DISK_SPACE_LABEL, .left = 552, .top = 172, .width = 380, .height = 30,
     .flags = UNIT_VISIBLE | UNIT_CENTRE | UNIT_MIDDLE, .text_colour = BLACK, .back_colour = rgb(192, 192, 192),
     .font = BOLD_SONG},
    {.kind = UnitKind::Button, .name = units::CHANGE_DIR_BUTTON, .left = 300, .top = 78, .width = 65, .height = 24,
     .text = "更改", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_HAND_CURSOR},
    {.kind = UnitKind::Button, .name = units::CANCEL_BUTTON, .left = 223, .top = 110, .width = 97, .height = 24,
     .text = "取消下载", .flags = UNIT_VISIBLE | UNIT_TAB_STOP | UNIT_HAND_CURSOR},
    {.kind = UnitKind::Label, .name = units::SAVE_PATH_CAPTION, .left = 5, .top = 80, .width = 55, .height = 20,
     .text = "存储路径：", .flags = CAPTION_LABEL, .text_colour = BLACK, .back_colour = WHITE},
    {.kind = UnitKind::EditBox, .name = units::FILE_NAME_EDIT, .left = 70, .top = 45, .width = 295, .height = 20,
     .text = "index.html", .flags = EDIT_BOX, .back_colour = WHITE},
    {.kind = UnitKind::Label, .name = units::FILE_NAME_CAPTION, .left = 5, .top = 45, .width = 55, .height = 20,
     .text = "文件名称：", .flags = CAPTION_LABEL, .text_colour = BLACK, .back_colour = WHITE},
    {.kind = UnitKind::Label, .name = units::URL_CAPTION, .left = 5, .top = 10, .width = 55, .height = 20,
     .text = "下载地址：", .flags = CAPTION_LABEL, .text_colour = BLACK, .back_colour = WHITE},
    {.kind = UnitKind::EditBox, .name = units::URL_EDIT, .left = 70, .top = 10, .width = 295, .height = 20,
     .text = "http://", .flags = EDIT_BOX | UNIT_DISABLED, .back_colour = WHITE},
    {.kind = UnitKind::Label, .name = units::STATUS_LABEL, .left = 418, .top = 310, .width = 180, .height = 24,
     .flags = UNIT_VISIBLE | UNIT_MIDDLE, .text_colour = rgb(255, 0, 0), .font = BOLD_SONG},
};

}  // namespace

// The units meant to be seen reach 365 across and 134 down, within 380 by 172. Enlarging the
// window towards 418 across and 310 down would begin to uncover the status label. The hand-off
// loads this design only when no instance is loaded, and otherwise overwrites the address and name
// in the open one.
extern const WindowDesign new_download_window = {
    .name = "new_download_window",
    .caption = "新建下载",
    .left = 50, .top = 50, .width = 380, .height = 172,
    .flags = WINDOW_FIXED_FRAME | WINDOW_SYSTEM_MENU | WINDOW_MINIMIZE_BOX | WINDOW_CENTRED,
    .background = BUTTON_FACE_COLOUR,
    .units = UNITS,
    .bindings = new_download_window_bindings,
};
