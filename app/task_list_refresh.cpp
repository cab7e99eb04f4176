#include "app/task_list_refresh.h"

// Not built yet: the refresh arrives with the download tasks.
void on_refresh_timer_tick() {}
