// One refresh tick over many listed tasks, on the real main window's list, with the
// engine's counters given by the tests' stand-in so that every figure is the refresh's
// own work:
//   task_refresh_benchmark [TASKS] [TICKS]
// Prints the median and the longest tick (and tick plus the list's repaint) when every
// task receives (its four changing cells change on every tick), when five do, and when
// none does (nothing present: paused, finished or refused; no cell changes).
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/task_list_refresh.h"
#include "benchmarks/task_list/bench_window.h"
#include "downloads/download_tasks.h"
#include "tests/downloads/fake_engine.h"

namespace {

// The first `receiving` tasks receive bytes on every tick; the others have none present.
void set_counters(int tick, int receiving) {
  for (int i = 1; i <= task_list->count(); ++i) {
    const bool active = i <= receiving;
    fake_engine::StartedTask& task = fake_engine::tasks().at(download_task_handle(task_list->at(i).download));
    task.bytes_present = active ? 1000 * tick + i : 0;
    task.bytes_since_last = active ? 1000 + (tick * 7919 + i) % 50000 : 0;
  }
}

void measure(const char* label, int ticks, int receiving) {
  std::vector<double> alone, with_paint;
  HWND window = reinterpret_cast<HWND>(window_handle_of(main_window));
  for (int tick = 1; tick <= ticks; ++tick) {
    set_counters(tick, receiving);
    const double started = now_ms();
    on_refresh_timer_tick();
    const double ticked = now_ms();
    RedrawWindow(window, nullptr, nullptr, RDW_UPDATENOW | RDW_ALLCHILDREN);
    serve_pending_messages();
    alone.push_back(ticked - started);
    with_paint.push_back(now_ms() - started);
  }
  std::printf("%-44s tick median %7.2f ms, longest %7.2f ms; with repaint median %7.2f ms, longest %7.2f ms\n",
              label, median(alone), *std::max_element(alone.begin(), alone.end()), median(with_paint),
              *std::max_element(with_paint.begin(), with_paint.end()));
}

}  // namespace

int main(int argc, char** argv) {
  const int tasks = argc > 1 ? std::atoi(argv[1]) : 1000;
  const int ticks = argc > 2 ? std::atoi(argv[2]) : 30;
  if (!load_window(main_window, false)) return 1;
  task_list = new TaskList();
  for (int i = 1; i <= tasks; ++i) {
    add_download_task("http://h.example/" + std::to_string(i) + ".mp4", "C:\\下载\\", "歌曲 " + std::to_string(i) + ".mp4");
    task_list->at(i).total_size = 100 * 1024 * 1024;
  }
  serve_pending_messages();
  std::printf("%d tasks, %d ticks each\n", tasks, ticks);
  measure("every task receiving (four cells change each)", ticks, tasks);
  measure("five tasks receiving, the others idle", ticks, 5);
  measure("every task idle (no cell changes)", ticks, 0);
  return 0;
}
