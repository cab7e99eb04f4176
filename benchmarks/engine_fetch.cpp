// Runs the download engine on one address, for the benchmark and the fault matrix:
//   engine_fetch URL LOCAL_FILE [CONNECTIONS] [RECEIVE_BUFFER] [RETRY_WAIT_MS] [ATTEMPTS]
//                [RECEIVE_TIMEOUT_MS] [PAUSES] [PAUSE_AFTER_MS]
// With PAUSES, the task is stopped PAUSE_AFTER_MS after each start and resumed from its
// state, PAUSES times, as the pause and start buttons do. Prints "bytes=N seconds=S
// complete=C" when the last task has ended, C being 1 when the engine reported it
// complete as the program judges it (its end gave the size its start reported, and no
// worker failed); exit code 0 then, 1 otherwise.
#include <windows.h>

#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <string>

#include "platform/download_engine.h"
#include "platform/text.h"

namespace {
// The events of the task the object holds now; a stopped task's are left out.
// Never destroyed: when wmain returns, the manager thread that delivered the last event
// may still be inside its unlock of the mutex (one benchmark run ended with SIGSEGV at
// exit, which this rules out as a cause).
struct Outcome {
  std::mutex mutex;
  std::condition_variable ended;
  int handle = NO_TASK_HANDLE;
  bool task_ended = false;
  int total = -1;
  int present = -1;
  bool failed = false;
};
Outcome& outcome = *new Outcome;

int on_event(int event, int, int value, int, int handle) {
  std::lock_guard lock(outcome.mutex);
  if (handle != outcome.handle) return FILE_EXISTS_KEEP_NAME;
  if (event == ENGINE_EVENT_SIZE_KNOWN) outcome.total = value;
  if (event == ENGINE_EVENT_WORKER_FAILED) outcome.failed = true;
  if (event == ENGINE_EVENT_TASK_ENDED) {
    outcome.present = value;
    outcome.task_ended = true;
    outcome.ended.notify_all();
  }
  return FILE_EXISTS_KEEP_NAME;
}

int argument(int argc, wchar_t** argv, int index, int fallback) { return argc > index ? _wtoi(argv[index]) : fallback; }

// Starts (or resumes) under the outcome's lock, so that no event of the new task is
// taken for another's.
bool begin(Download& download, const TaskParam& params, const ByteBuffer* state) {
  std::lock_guard lock(outcome.mutex);
  const bool started = state ? download_resume(download, params, *state) : download_start(download, params);
  outcome.handle = download_task_handle(download);
  outcome.task_ended = outcome.failed = false;
  outcome.total = outcome.present = -1;
  return started;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: engine_fetch URL LOCAL_FILE [CONNECTIONS] [RECEIVE_BUFFER] [RETRY_WAIT_MS] [ATTEMPTS]"
                         " [RECEIVE_TIMEOUT_MS] [PAUSES] [PAUSE_AFTER_MS]\n");
    return 2;
  }
  download_engine_init(argument(argc, argv, 4, 20480), argument(argc, argv, 5, 0), argument(argc, argv, 6, 0));
  TaskParam params;
  params.task_flags = TASK_FLAG_DOWNLOAD;
  params.source_url = to_gbk(argv[1]);
  params.local_file = to_gbk(argv[2]);
  params.connection_count = argument(argc, argv, 3, 1);
  if (const int timeout = argument(argc, argv, 7, 0); timeout > 0) params.receive_timeout_ms = timeout;
  params.event_callback = on_event;
  const int pauses = argument(argc, argv, 8, 0);
  const int pause_after_ms = argument(argc, argv, 9, 500);
  const auto started = std::chrono::steady_clock::now();
  Download download;
  if (!begin(download, params, nullptr)) {
    std::fprintf(stderr, "engine_fetch: the engine refused the address\n");
    return 1;
  }
  for (int pause = 0; pause < pauses; ++pause) {
    {
      std::unique_lock lock(outcome.mutex);
      if (outcome.ended.wait_for(lock, std::chrono::milliseconds(pause_after_ms), [] { return outcome.task_ended; }))
        break;
    }
    ByteBuffer state;
    if (!download_stop_keep_state(download, state, 2) || !begin(download, params, &state)) {
      std::fprintf(stderr, "engine_fetch: pause %d could not be resumed\n", pause + 1);
      return 1;
    }
  }
  std::unique_lock lock(outcome.mutex);
  outcome.ended.wait(lock, [] { return outcome.task_ended; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  const bool complete = !outcome.failed && outcome.total >= 0 && outcome.present == outcome.total;
  std::printf("bytes=%d seconds=%.3f complete=%d\n", outcome.present, seconds, complete ? 1 : 0);
  return complete ? 0 : 1;
}
