#pragma once
#include "platform/window_design.h"

// The download manager, which is also the window from which a video ID is resolved.
extern const WindowDesign main_window;
// Its bindings, defined with its handlers.
std::span<const Binding> main_window_bindings();

// The names of main_window's units, as its design spells them. Code names a unit through
// these, so that a misspelt name fails to compile instead of addressing nothing.
namespace main_window_units {
inline constexpr const char* PARSE_BUTTON = "按钮1";
inline constexpr const char* ID_LABEL = "透明标签1";
inline constexpr const char* ID_EDIT = "编辑框1";
inline constexpr const char* CLIPBOARD_TIMER = "时钟3";
inline constexpr const char* HANDOFF_TIMER = "时钟2";
inline constexpr const char* TRAY_MENU = "托盘菜单";
inline constexpr const char* REFRESH_TIMER = "时钟1";
inline constexpr const char* CONFIG_BUTTON = "图形按钮_配置";
inline constexpr const char* FOLDER_BUTTON = "图形按钮_目录";
inline constexpr const char* DELETE_BUTTON = "图形按钮_删除";
inline constexpr const char* PAUSE_BUTTON = "图形按钮_暂停";
inline constexpr const char* START_BUTTON = "图形按钮_开始";
inline constexpr const char* TASK_LIST = "超级列表框1";
inline constexpr const char* BANNER_LABEL = "标签1";
}  // namespace main_window_units
