#pragma once
// A recording stand-in for the download engine, linked into a test instead of the real
// one: it starts nothing, remembers what it was asked, and lets the test deliver events
// from a thread of its own, as the engine's threads do.
#include <map>
#include <string>
#include <vector>

#include "platform/download_engine.h"

namespace fake_engine {

struct StartedTask {
  TaskParam params;
  bool resumed = false;
  int32_t bytes_present = 0;
  int32_t bytes_since_last = 0;
  bool live = true;  // false once stopped, released or ended
};

// Every task started or resumed, by handle; handles count up from 100.
std::map<int, StartedTask>& tasks();
// Handles released (stopped and discarded), in order.
std::vector<int>& released();
// Forgets every task; the next handle is 100 again.
void reset();
// Starts of addresses beginning with this text are refused.
inline const std::string REFUSED_SCHEME = "refused://";

// Calls the task's callback on a new thread while this (the UI) thread keeps serving
// messages, and gives the callback's answer. An ENGINE_EVENT_TASK_ENDED makes the
// object that holds the task hold none afterwards, as the engine does.
int deliver(int handle, int event, int value, int extra = 0, int worker = 1);
// The same, but this thread serves no messages meanwhile; false when the callback has not
// returned within timeout_ms (it would be waiting for this thread).
bool deliver_without_serving(int handle, int event, int value, int timeout_ms, int& answer);

}  // namespace fake_engine
