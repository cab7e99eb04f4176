// Reading a saved task list of many sections: nine keys per task read one INI read at a
// time (the whole file read and searched for each key) against the file's sections found
// once. Prints milliseconds; run by hand under Wine.
#include <windows.h>

#include <cstdio>
#include <string>
#include <vector>

#include "downloads/task_list_file.h"
#include "platform/files.h"
#include "platform/ini.h"

namespace {

const char* const KEYS[] = {"下载地址", "对象信息", "下载状态", "保存路径", "文件名称",
                            "文件大小", "已下大小", "下载进度", "已用时间"};

std::string task_list_text(int tasks) {
  std::string text = "[任务总数]\r\n列表总数=";
  text.append(std::to_string(tasks)).append("\r\n");
  for (int i = 1; i <= tasks; ++i) {
    text.append("[").append(std::to_string(i)).append("]\r\n");
    for (const char* key : KEYS) text.append(key).append("=").append("1234567 某个值").append("\r\n");
  }
  return text;
}

double milliseconds_since(LARGE_INTEGER start) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

}  // namespace

int main() {
  const std::string file = "task_list_reading.ini";
  for (int tasks : {100, 300, 1000}) {
    write_file(file, task_list_text(tasks));
    LARGE_INTEGER start;
    QueryPerformanceCounter(&start);
    std::size_t bytes = 0;
    for (int i = 1; i <= tasks; ++i)
      for (const char* key : KEYS) bytes += read_ini_text(file, std::to_string(i), key).size();
    const double per_key = milliseconds_since(start);

    QueryPerformanceCounter(&start);
    const IniFileSnapshot snapshot(file, TASK_LIST_MAX_BYTES);
    for (int32_t section : saved_task_sections(snapshot.index()).value_or(std::vector<int32_t>{}))
      bytes += read_saved_task(snapshot.index(), section).file_name.size();
    const double once = milliseconds_since(start);
    std::printf("%5d tasks: per-key reads %9.1f ms, sections read once %7.1f ms (%zu bytes read)\n", tasks, per_key,
                once, bytes);
  }
  delete_file(file);
  return 0;
}
