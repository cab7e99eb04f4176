#include "tests/program/saved_list_support.h"

#include <gtest/gtest.h>

#include "platform/download_engine.h"
#include "tests/download_engine/service_support.h"

using namespace program_driver;

Window answer_prompt_and_wait_for_the_start(const ProgramUnderTest& app, const ProgramFolder& folder) {
  app.wait_for_message_box(PROMPT_CAPTION).press_no();
  const Window main_window = app.wait_for_window(MAIN_CAPTION);
  EXPECT_TRUE(wait_until([&] { return main_window.enabled() && folder.has_file("Data\\hwnd"); }, 10s));
  return main_window;
}

std::string task_section(int number, const SavedTask& task) {
  std::string text;
  text.append("[").append(std::to_string(number)).append("]\r\n");
  const std::pair<const char*, const std::string*> keys[] = {
      {"下载地址", &task.url},        {"对象信息", &task.task_id},   {"下载状态", &task.state},
      {"保存路径", &task.save_dir},   {"文件名称", &task.file_name}, {"文件大小", &task.total_size},
      {"已下大小", &task.bytes_done}, {"下载进度", &task.progress},  {"已用时间", &task.elapsed},
  };
  for (const auto& [key, value] : keys) text.append(key).append("=").append(*value).append("\r\n");
  return text;
}

std::string task_list_file(const std::string& count, const std::vector<SavedTask>& tasks) {
  std::string text = "[任务总数]\r\n列表总数=";
  text.append(count).append("\r\n");
  for (std::size_t i = 0; i < tasks.size(); ++i) text.append(task_section(static_cast<int>(i) + 1, tasks[i]));
  return text;
}

std::string as_text(const ByteBuffer& bytes) { return std::string(bytes.begin(), bytes.end()); }

ByteBuffer pause_a_real_transfer(const std::string& url, const std::string& local_file) {
  download_engine_init(0, 0, 0);
  Recorder recorder;
  Download download;
  if (!download_start(download, test_params(url, local_file))) throw DriverError("the engine refused " + url);
  if (!wait_until([&] { return download_bytes_present(download) >= 200 * 1024; }, 20s))
    throw DriverError("the engine received too little of " + url);
  ByteBuffer state;
  if (!download_stop_keep_state(download, state, 2)) throw DriverError("the engine did not stop");
  return state;
}
