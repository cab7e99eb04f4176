#pragma once
// What the saved-list program tests share: a task-list file written as a person finds it
// beside the program, a paused transfer made by the engine itself for its resume file, and
// the start that loads them.
#include <string>
#include <vector>

#include "platform/files.h"
#include "tests/program/driver/program_driver.h"

inline const std::string PROMPT_CAPTION = "提示：是否打开晴声网网址？";
inline const std::string MAIN_CAPTION = "青岚工坊晴声网解析工具 - 下载管理";
inline constexpr int IMAGE_ACTIVE = 0, IMAGE_PAUSED = 1, IMAGE_FINISHED = 4;

// Answers the usage prompt No and waits until the start is over: the handle file, written
// last, is there, so the list is loaded.
program_driver::Window answer_prompt_and_wait_for_the_start(const program_driver::ProgramUnderTest& app,
                                                            const program_driver::ProgramFolder& folder);

// One task section's nine values, as text.
struct SavedTask {
  std::string url, task_id, state, save_dir, file_name, total_size, bytes_done, progress, elapsed;
};

std::string task_section(int number, const SavedTask& task);
// "任务总数" with the count as given, then one section per task from "1" on.
std::string task_list_file(const std::string& count, const std::vector<SavedTask>& tasks);

std::string as_text(const ByteBuffer& bytes);

// A paused transfer made the honest way: the engine downloads part of the file slowly and
// is stopped keeping its state, which is what a resume file holds. Returns the state.
ByteBuffer pause_a_real_transfer(const std::string& url, const std::string& local_file);
