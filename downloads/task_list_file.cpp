#include "downloads/task_list_file.h"

#include <algorithm>
#include <string>

#include "platform/files.h"
#include "platform/number_reading.h"

namespace {

constexpr const char* COUNT_SECTION = "任务总数";
constexpr const char* COUNT_KEY = "列表总数";

// Numbers may have been typed with full-width digits and signs.
int32_t read_number(const IniIndex& file, const std::string& section, const char* key) {
  return to_int(to_half_width(file.lookup(section, key)));
}

// The section number a name stands for, in the file's form (decimal, no sign, no leading
// zero), or 0 for any other name.
int64_t section_number(std::string_view name) {
  if (name.empty() || name.size() > 10 || name[0] == '0') return 0;
  int64_t number = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return 0;
    number = number * 10 + (c - '0');
  }
  return number;
}

}  // namespace

void ensure_data_folders() {
  if (file_exists(SKIN_FOLDER) && file_exists(DATA_FOLDER)) return;
  create_directory(DATA_FOLDER);
  create_directory(SKIN_FOLDER);
}

// The file states its own count, and a damaged or hostile one may state 2147483647 for a
// file of a few sections: loading one task per stated number would cost billions of
// records. The count is therefore cut to the highest numbered section the file holds, so
// that no task beyond the last saved one is made, and to the number of sections in the
// file, so that the work follows the file's size and not the number it states. Inside
// that range a missing section still gives its empty task, which keeps the later tasks
// in their places; a sound file, with one section per task and the count's own, loses
// nothing.
int32_t saved_task_count(const IniIndex& file) {
  const int32_t stated = read_number(file, COUNT_SECTION, COUNT_KEY);
  if (stated <= 0) return 0;
  int64_t highest = 0;
  for (std::string_view name : file.section_names())
    if (const int64_t number = section_number(name); number <= stated) highest = std::max(highest, number);
  return static_cast<int32_t>(std::min({int64_t{stated}, highest, static_cast<int64_t>(file.section_count())}));
}

DownloadTask read_saved_task(const IniIndex& file, int32_t section) {
  const std::string name = std::to_string(section);
  DownloadTask task;
  task.url = file.lookup(name, "下载地址");
  task.task_id = read_number(file, name, "对象信息");
  task.state = read_number(file, name, "下载状态");
  task.save_dir = file.lookup(name, "保存路径");
  task.file_name = file.lookup(name, "文件名称");
  task.total_size = read_number(file, name, "文件大小");
  task.bytes_done = read_number(file, name, "已下大小");
  task.progress_text = file.lookup(name, "下载进度");
  task.elapsed_seconds = read_number(file, name, "已用时间");
  return task;
}

std::string resume_file_name(int32_t task_id) { return std::string(DATA_FOLDER) + "\\" + std::to_string(task_id); }
