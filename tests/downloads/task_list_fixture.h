#pragma once
// One fixture for the tests of the download tasks against the engine's stand-in: the
// real main window (nothing bound to it) holds the task list; every test starts with an
// empty task_list, no rows and a fresh stand-in.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "downloads/download_tasks.h"

using Cells = std::vector<std::string>;

class TaskListFixture : public ::testing::Test {
 protected:
  static void SetUpTestSuite();
  void SetUp() override;
  void TearDown() override;

  static int row_count();
  static std::string cell(int row, int column);
  static Cells cells(int row);
  static int image(int row);
  // A new empty folder, ending in "\".
  static std::string fresh_folder();
  // Delivers an event reporting `reported_handle` through the callback of task `via`.
  static int deliver_as(int via, int reported_handle, int event, int value);
  static void serve_messages_until(const std::function<bool()>& condition);
  // Selects the row as a click would (-1: none), without raising the click event.
  static void select_row(int row);
  // Whether each of the start, pause, delete and folder buttons is enabled.
  static std::vector<bool> enabled_buttons();
  static void set_enabled_buttons(const std::vector<bool>& enabled);
  // Sets the task's counters in the engine's stand-in.
  static void set_counters(int task_index, int32_t bytes_present, int32_t bytes_since_last);


 public:
  // The task buttons' update as registered by this fixture: how often it ran, and where.
  static inline int button_updates = 0;
  static inline unsigned long button_update_thread = 0;
};
