// The UI thread's responsiveness while downloads run at full speed through the real
// engine, with the refresh running once a second as the main window's timer runs it:
//   task_stall_benchmark URL FOLDER [DOWNLOADS]
// Adds DOWNLOADS tasks (5 by default) for URL (made unique per task), each with the one
// connection that the program's new-download window gives, and serves messages until all
// have finished. A helper thread posts a message every 5 ms; the figures are the longest
// time one of them waited to be served, the longest gap between two messages served, and
// the throughput of all the tasks together. Exit code 1 when a task did not finish.
#include <atomic>
#include <cstdio>
#include <string>
#include <thread>

#include "app/task_list_refresh.h"
#include "benchmarks/task_list/bench_window.h"
#include "downloads/download_tasks.h"
#include "platform/text.h"

namespace {

constexpr UINT WM_PING = WM_APP + 7;
constexpr UINT_PTR REFRESH_TIMER = 1;

bool all_finished() {
  for (int i = 1; i <= task_list->count(); ++i)
    if (task_list->at(i).state != TASK_FINISHED) return false;
  return true;
}

}  // namespace

int wmain(int argc, wchar_t** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: task_stall_benchmark URL FOLDER [DOWNLOADS]\n");
    return 2;
  }
  const std::string url = to_gbk(argv[1]);
  std::string folder = to_gbk(argv[2]);
  if (folder.back() != '\\') folder += '\\';
  const int downloads = argc > 3 ? _wtoi(argv[3]) : 5;
  if (!load_window(main_window, false)) return 1;
  task_list = new TaskList();
  download_engine_init(20480, 0, 0);
  SetTimer(nullptr, REFRESH_TIMER, 1000, nullptr);

  const DWORD ui_thread = GetCurrentThreadId();
  const double origin = now_ms();
  std::atomic<bool> running{true};
  std::thread pinger([&] {
    while (running) {
      // The time of posting travels in the message, in tenths of a millisecond.
      PostThreadMessageW(ui_thread, WM_PING, 0, static_cast<LPARAM>((now_ms() - origin) * 10));
      Sleep(5);
    }
  });

  const double started = now_ms();
  for (int i = 1; i <= downloads; ++i)
    add_download_task(url + (url.find('?') == std::string::npos ? "?" : "&") + "key=stall" + std::to_string(i), folder,
                      "task" + std::to_string(i) + ".mp4");
  double longest_wait = 0, longest_gap = 0, last_served = now_ms(), longest_tick = 0;
  const double deadline = started + 600000;
  while (!all_finished() && now_ms() < deadline) {
    MSG message;
    if (GetMessageW(&message, nullptr, 0, 0) <= 0) break;
    const double served = now_ms();
    longest_gap = std::max(longest_gap, served - last_served);
    last_served = served;
    if (message.message == WM_PING) {
      longest_wait = std::max(longest_wait, served - origin - static_cast<double>(message.lParam) / 10);
    } else if (message.message == WM_TIMER && message.hwnd == nullptr) {
      on_refresh_timer_tick();
      longest_tick = std::max(longest_tick, now_ms() - served);
    } else {
      TranslateMessage(&message);
      DispatchMessageW(&message);
    }
  }
  const double seconds = (now_ms() - started) / 1000;
  running = false;
  pinger.join();
  double mib = 0;
  for (int i = 1; i <= task_list->count(); ++i) mib += task_list->at(i).total_size / 1048576.0;
  std::printf("%d downloads, 1 connection each: %.1f MiB in %.2f s, %.1f MiB/s together\n", downloads, mib, seconds,
              mib / seconds);
  std::printf("UI thread: longest wait of a posted message %.1f ms, longest gap between messages served %.1f ms, "
              "longest refresh tick %.2f ms\n",
              longest_wait, longest_gap, longest_tick);
  return all_finished() ? 0 : 1;
}
