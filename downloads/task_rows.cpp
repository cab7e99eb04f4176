/*
 * Keeps a copy of the task list's rows beside the list control and forwards a cell or image write
 * only when it differs from that copy. Rows are added to and removed from both together, because
 * one row number addresses both.
 */
#include "downloads/task_rows.h"

#include <array>
#include <vector>

#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

namespace {

constexpr int CELL_COUNT = 6;

struct ShownRow {
  std::array<std::string, CELL_COUNT> cells;
  // Differs from 0, so a new row's first image 0 is still written.
  int image = -1;
};

// The rows as last written, in list order.
std::vector<ShownRow>& shown_rows() {
  static std::vector<ShownRow> rows;
  return rows;
}

UnitRef task_list_unit() { return unit(main_window, main_window_units::TASK_LIST); }

// Null for a row out of range; the pointer holds only until a row is added or deleted.
ShownRow* shown(int row) {
  auto& rows = shown_rows();
  return row >= 0 && row < static_cast<int>(rows.size()) ? &rows[static_cast<std::size_t>(row)] : nullptr;
}

}  // namespace

int append_task_row() {
  list_insert_item(task_list_unit(), -1);
  shown_rows().emplace_back();
  return static_cast<int>(shown_rows().size()) - 1;
}

void delete_task_row(int row) {
  if (!shown(row)) return;
  list_delete_item(task_list_unit(), row);
  shown_rows().erase(shown_rows().begin() + row);
}

void set_task_cell(int row, int column, const std::string& text) {
  ShownRow* shown_row = shown(row);
  if (!shown_row || column < 0 || column >= CELL_COUNT) return;
  std::string& cell = shown_row->cells[static_cast<std::size_t>(column)];
  // A new row's cells start empty, so writing "" to one does nothing.
  if (cell == text) return;
  cell = text;
  list_set_cell_text(task_list_unit(), row, column, text);
}

void set_task_row_image(int row, int image) {
  ShownRow* shown_row = shown(row);
  if (!shown_row || shown_row->image == image) return;
  shown_row->image = image;
  list_set_state_image(task_list_unit(), row, image);
}
