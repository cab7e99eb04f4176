// Runs the download engine on one address, for the benchmark:
//   engine_fetch URL LOCAL_FILE [CONNECTIONS] [RECEIVE_BUFFER]
// Prints "bytes=N seconds=S" when the task has ended; exit code 0 when it ended with
// every byte, 1 otherwise.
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
std::mutex mutex;
std::condition_variable ended;
bool task_ended = false;
int total = -1;
int present = -1;
bool failed = false;

int on_event(int event, int, int value, int, int) {
  std::lock_guard lock(mutex);
  if (event == ENGINE_EVENT_SIZE_KNOWN) total = value;
  if (event == ENGINE_EVENT_WORKER_FAILED) failed = true;
  if (event == ENGINE_EVENT_TASK_ENDED) {
    present = value;
    task_ended = true;
    ended.notify_all();
  }
  return FILE_EXISTS_KEEP_NAME;
}
}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: engine_fetch URL LOCAL_FILE [CONNECTIONS] [RECEIVE_BUFFER]\n");
    return 2;
  }
  download_engine_init(argc > 4 ? _wtoi(argv[4]) : 20480, 0, 0);
  TaskParam params;
  params.task_flags = TASK_FLAG_DOWNLOAD;
  params.source_url = to_gbk(argv[1]);
  params.local_file = to_gbk(argv[2]);
  params.connection_count = argc > 3 ? _wtoi(argv[3]) : 1;
  params.event_callback = on_event;
  const auto started = std::chrono::steady_clock::now();
  Download download;
  if (!download_start(download, params)) {
    std::fprintf(stderr, "engine_fetch: the engine refused the address\n");
    return 1;
  }
  std::unique_lock lock(mutex);
  ended.wait(lock, [] { return task_ended; });
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  std::printf("bytes=%d seconds=%.3f\n", present, seconds);

  return !failed && present == total ? 0 : 1;
}
