/*
 * Builds the settings path from program_directory() on each call, caching nothing.
 */
#include "resolver/settings_file.h"

#include "platform/runtime.h"

std::string settings_ini() { return program_directory() + "/配置项.ini"; }
