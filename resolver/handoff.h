#pragma once
// The poll that opens the new-download window for a resolved video.
void on_handoff_timer_tick();
