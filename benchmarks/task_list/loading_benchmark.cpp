// The saved task list's loader on lists at its bounds, on the real main window's list, in
// a folder of its own, one list per run so that each figure starts from a fresh process:
//   task_list_loading_benchmark FOLDER LIST
// LIST is one of: saved (the most tasks, in sections as the program's lists have them),
// smallest (the most tasks, in the smallest sections a list can have), index (the most
// bytes, in the smallest sections that are no tasks: the reading and the section index
// alone), too-many (one task more than the most) and too-long (one byte more than the
// most). Prints the tasks loaded, the loader's time, the
// private memory the process holds more afterwards, and what the list read and indexed
// holds while the loader works.
#include <windows.h>
#include <psapi.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include "benchmarks/task_list/bench_window.h"
#include "downloads/download_tasks.h"
#include "downloads/task_list_file.h"
#include "platform/files.h"
#include "platform/ini.h"
#include "platform/text.h"

namespace {

double private_mib() {
  PROCESS_MEMORY_COUNTERS counters{};
  GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters);
  return static_cast<double>(counters.PagefileUsage) / (1024.0 * 1024.0);
}

const std::string SAVED_SECTION =
    "下载地址=http://hc.qingsheng.example/mv/2026/06/3128665/a8f3c2e1d4b5.mp4?sign=4f2a9c&t=1750000000\r\n"
    "对象信息=1234\r\n下载状态=1\r\n保存路径=C:\\Users\\用户\\Videos\\晴声网\\\r\n"
    "文件名称=一首歌的名字 - 某位歌手.mp4\r\n文件大小=123456789\r\n已下大小=45678901\r\n"
    "下载进度=37.00%\r\n已用时间=321\r\n";

// Sections named by `name` of 1, 2, ..., each with the body, until there are `sections`
// of them or the next would take the text past `bytes`; then blanks up to `bytes` when
// that is a length.
std::string list_of(int sections, std::size_t bytes, const std::string& prefix, const std::string& body) {
  std::string text = "[任务总数]\r\n列表总数=2147483647\r\n";
  for (int i = 1; i <= sections; ++i) {
    const std::string section = "[" + prefix + std::to_string(i) + "]\n" + body;
    if (text.size() + section.size() > bytes) break;
    text += section;
  }
  if (bytes != SIZE_MAX) text.resize(bytes, ' ');
  return text;
}

std::string list_named(const std::string& name) {
  const int most = TASK_LIST_MAX_TASKS;
  const std::size_t bytes = TASK_LIST_MAX_BYTES;
  if (name == "saved") return list_of(most, SIZE_MAX, "", SAVED_SECTION);
  if (name == "smallest") return list_of(most, SIZE_MAX, "", "");
  if (name == "index") return list_of(INT32_MAX, bytes, "x", "");
  if (name == "too-many") return list_of(most + 1, SIZE_MAX, "", "");
  if (name == "too-long") return list_of(1, bytes + 1, "", "");
  return {};
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3 || !SetCurrentDirectoryW(to_wide(argv[1]).c_str())) return 2;
  const std::string text = list_named(argv[2]);
  if (text.empty()) return 2;
  if (!load_window(main_window, false)) return 1;
  create_directory(DATA_FOLDER);
  write_file(TASK_LIST_FILE, text);
  task_list = new TaskList();
  double indexed = 0;  // what the loader holds while it reads, freed when it is done
  {
    const double before = private_mib();
    const IniFileSnapshot snapshot(TASK_LIST_FILE, TASK_LIST_MAX_BYTES);
    indexed = private_mib() - before;
  }
  const double before = private_mib();
  const double started = now_ms();
  const bool loaded = load_or_save_task_list(TASK_LIST_LOAD);
  const double took = now_ms() - started;
  std::printf("%-9s %8zu bytes: %-11s %5d tasks, %6.1f ms, %4.1f MiB more held, %4.1f MiB read and indexed\n",
              argv[2], text.size(), loaded ? "loaded," : "left alone,", task_list->count(), took,
              private_mib() - before, indexed);
  delete_file(TASK_LIST_FILE);
  ExitProcess(0);  // as the program ends: nothing is torn down row by row
}
