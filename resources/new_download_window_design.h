#pragma once
#include "platform/window_design.h"

// The window in which every download starts; loaded not modal, at most one instance.
extern const WindowDesign new_download_window;

// The names of new_download_window's units that code outside its handlers writes.
namespace new_download_window_units {
inline constexpr const char* URL_EDIT = "编辑框_下载地址";
inline constexpr const char* FILE_NAME_EDIT = "编辑框_文件名称";
}  // namespace new_download_window_units
