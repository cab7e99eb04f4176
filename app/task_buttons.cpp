#include "app/task_buttons.h"

// Not built yet: the task buttons arrive with the download tasks.
void on_task_list_click() {}
void on_task_list_double_click(int, int, int) {}
void on_task_list_key_down(int, int) {}
void on_start_button_click() {}
void on_pause_button_click() {}
void on_delete_button_click() {}
void on_folder_button_click() {}
