#include "downloads/task_rows.h"

#include <array>
#include <optional>
#include <vector>

#include "platform/list_redraw.h"
#include "platform/window_toolkit.h"
#include "resources/main_window_design.h"

namespace {

constexpr int CELL_COUNT = 6;
// Above this many cell writes in one batch, holding the list's painting is cheaper.
constexpr std::size_t WRITES_WORTH_A_HOLD = 300;

struct ShownRow {
  std::array<std::string, CELL_COUNT> cells;
  int image = -1;
};

// The rows as last written, in list order.
std::vector<ShownRow>& shown_rows() {
  static std::vector<ShownRow> rows;
  return rows;
}

struct CellRef {
  int row, column;
};
bool batching = false;
std::vector<CellRef>& batched_cells() {
  static std::vector<CellRef> cells;
  return cells;
}

UnitRef task_list_unit() { return unit(main_window, main_window_units::TASK_LIST); }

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

namespace {
void flush_batched_cells() {
  auto& cells = batched_cells();
  if (cells.empty()) return;
  std::optional<ListRedrawHold> hold;
  if (cells.size() > WRITES_WORTH_A_HOLD) hold.emplace(task_list_unit());
  for (const CellRef& cell : cells)
    if (const ShownRow* shown_row = shown(cell.row))
      list_set_cell_text(task_list_unit(), cell.row, cell.column,
                         shown_row->cells[static_cast<std::size_t>(cell.column)]);
  cells.clear();
}
}  // namespace

void delete_task_row(int row) {
  if (!shown(row)) return;
  flush_batched_cells();  // rows move up: what was kept for a row must reach it first
  list_delete_item(task_list_unit(), row);
  shown_rows().erase(shown_rows().begin() + row);
}

void set_task_cell(int row, int column, const std::string& text) {
  ShownRow* shown_row = shown(row);
  if (!shown_row || column < 0 || column >= CELL_COUNT) return;
  std::string& cell = shown_row->cells[static_cast<std::size_t>(column)];
  if (cell == text) return;
  cell = text;
  if (batching) batched_cells().push_back({row, column});
  else list_set_cell_text(task_list_unit(), row, column, text);
}

void set_task_row_image(int row, int image) {
  ShownRow* shown_row = shown(row);
  if (!shown_row || shown_row->image == image) return;
  shown_row->image = image;
  list_set_state_image(task_list_unit(), row, image);
}

TaskRowBatch::TaskRowBatch() { batching = true; }

TaskRowBatch::~TaskRowBatch() {
  batching = false;
  flush_batched_cells();
}
