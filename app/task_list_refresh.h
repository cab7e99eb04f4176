#pragma once
// The once-a-second refresh of the task list.
void on_refresh_timer_tick();
