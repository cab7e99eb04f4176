#pragma once
// The rows of main_window's task list, one per element of task_list. Every write to
// those rows goes through here: a copy of each row's texts and state image is kept, so
// that writing what a cell already shows costs nothing (the refresh writes every row
// once a second, most of them unchanged).
#include <string>

// Cells of a task's row.
inline constexpr int CELL_FILE_NAME = 0;
inline constexpr int CELL_SIZE = 1;
inline constexpr int CELL_PROGRESS = 2;
inline constexpr int CELL_SPEED = 3;
inline constexpr int CELL_REMAINING = 4;
inline constexpr int CELL_ELAPSED = 5;

// Appends a row with no caption and empty cells; gives its 0-based row number.
int append_task_row();
// Deletes the row; later rows move up by one. A row that does not exist deletes nothing.
void delete_task_row(int row);
void set_task_cell(int row, int column, const std::string& text);
void set_task_row_image(int row, int image);
