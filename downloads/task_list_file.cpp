#include "downloads/task_list_file.h"

#include <algorithm>
#include <string>
#include <vector>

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
// file of a few sections: one task per stated number would cost billions of records.
// Every numbered section present up to the count is loaded, in number order. A missing
// number inside that range gives an empty task, which keeps the later tasks in their
// places, but empty tasks never outnumber the saved ones nor take the list past its
// bound: a gap, taken whole, is filled when it fits in what is left of that allowance
// and closed up otherwise, its later tasks following at once. The work so follows the
// file's size and not the number it states, and a sound file loses nothing.
std::optional<std::vector<int32_t>> saved_task_sections(const IniIndex& file) {
  const int32_t stated = read_number(file, COUNT_SECTION, COUNT_KEY);
  std::vector<int32_t> present;
  for (std::string_view name : file.section_names())
    if (const int64_t number = section_number(name); number >= 1 && number <= stated)
      present.push_back(static_cast<int32_t>(number));
  if (present.size() > TASK_LIST_MAX_TASKS) return std::nullopt;
  std::sort(present.begin(), present.end());  // the file's form names each number once

  std::vector<int32_t> sections;
  const int64_t saved = static_cast<int64_t>(present.size());
  int64_t empty_allowance = std::min(saved, TASK_LIST_MAX_TASKS - saved);
  int64_t next = 1;
  const auto fill_gap_before = [&](int64_t number) {
    const int64_t gap = number - next;
    if (gap <= 0 || gap > empty_allowance) return;
    empty_allowance -= gap;
    for (; next < number; ++next) sections.push_back(static_cast<int32_t>(next));
  };
  for (int32_t number : present) {
    fill_gap_before(number);
    sections.push_back(number);
    next = int64_t{number} + 1;
  }
  fill_gap_before(int64_t{stated} + 1);
  return sections;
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
