#include "resolver/handoff.h"

// Not built yet: arrives with the hand-off to the new-download window.
void on_handoff_timer_tick() {}
