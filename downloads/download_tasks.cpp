#include "downloads/download_tasks.h"

TaskList* task_list = nullptr;
