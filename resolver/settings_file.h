#pragma once
#include <string>

// The settings file: program directory + "/配置项.ini", built afresh for every use.
std::string settings_ini();

inline constexpr const char* SETTINGS_SECTION = "下载设置";
