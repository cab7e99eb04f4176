#pragma once
// The task buttons of the main window and the task list's mouse and key events.
void on_task_list_click();
void on_task_list_double_click(int x, int y, int key_state);
void on_task_list_key_down(int key_code, int key_state);
void on_start_button_click();
void on_pause_button_click();
void on_delete_button_click();
void on_folder_button_click();
// Enables and disables the four task buttons by the state of the selected task.
void update_task_buttons();
