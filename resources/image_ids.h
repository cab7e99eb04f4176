#pragma once
// Bitmap resources of the main window (resources/images.rc).
#define IDB_CONFIG_NORMAL 101
#define IDB_CONFIG_HOT 102
#define IDB_CONFIG_DISABLED 103
#define IDB_FOLDER_NORMAL 111
#define IDB_FOLDER_HOT 112
#define IDB_FOLDER_DISABLED 113
#define IDB_DELETE_NORMAL 121
#define IDB_DELETE_HOT 122
#define IDB_DELETE_DISABLED 123
#define IDB_PAUSE_NORMAL 131
#define IDB_PAUSE_HOT 132
#define IDB_PAUSE_DISABLED 133
#define IDB_START_NORMAL 141
#define IDB_START_HOT 142
#define IDB_START_DISABLED 143
// The task list's state images: five 15 x 15 images side by side.
#define IDB_TASK_STATES 201
