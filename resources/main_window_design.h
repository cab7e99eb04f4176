#pragma once
#include "platform/window_design.h"

// The download manager, which is also the window from which a video ID is resolved.
extern const WindowDesign main_window;
