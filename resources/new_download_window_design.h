#pragma once
#include "platform/window_design.h"

// The window in which every download starts; loaded not modal, at most one instance.
extern const WindowDesign new_download_window;
// Its bindings, defined with its handlers.
std::span<const Binding> new_download_window_bindings();

// The names of new_download_window's units, as its design spells them.
namespace new_download_window_units {
inline constexpr const char* DOWNLOAD_BUTTON = "按钮1";
inline constexpr const char* SAVE_PATH_COMBO = "组合框_储存路径";
inline constexpr const char* DISK_SPACE_LABEL = "标签_磁盘空间";
inline constexpr const char* CHANGE_DIR_BUTTON = "按钮_更改目录";
inline constexpr const char* CANCEL_BUTTON = "按钮_取消";
inline constexpr const char* SAVE_PATH_CAPTION = "标签3";
inline constexpr const char* FILE_NAME_EDIT = "编辑框_文件名称";
inline constexpr const char* FILE_NAME_CAPTION = "标签2";
inline constexpr const char* URL_CAPTION = "标签1";
inline constexpr const char* URL_EDIT = "编辑框_下载地址";
inline constexpr const char* STATUS_LABEL = "标签_错误提示";
}  // namespace new_download_window_units
