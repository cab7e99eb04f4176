#pragma once
// A read-only question that another process may ask a window of the toolkit: the period of
// one of its timers. A timer's period lives only in the toolkit's table (Windows answers
// no such question), and the program tests, which drive the program from outside, watch
// the clipboard watch's period with it.
//
// Sent as the registered message of this name, with a global atom holding the timer's name
// as its design spells it in wParam; the answer is the period in ms, 0 when the timer is
// stopped, -1 when the window has no timer of that name.
inline constexpr wchar_t TIMER_INTERVAL_QUERY[] = L"QingshengTimerIntervalQuery";
