#pragma once
// Resource IDs of the main window's bitmaps (resources/images.rc). Plain #defines, as
// the resource compiler reads this file too.

// Picture buttons, 43 x 49, 24-bit: normal, hot and disabled look of each.
#define IDB_CONFIG_NORMAL 201
#define IDB_CONFIG_HOT 202
#define IDB_CONFIG_DISABLED 203
#define IDB_FOLDER_NORMAL 204
#define IDB_FOLDER_HOT 205
#define IDB_FOLDER_DISABLED 206
#define IDB_DELETE_NORMAL 207
#define IDB_DELETE_HOT 208
#define IDB_DELETE_DISABLED 209
#define IDB_PAUSE_NORMAL 210
#define IDB_PAUSE_HOT 211
#define IDB_PAUSE_DISABLED 212
#define IDB_START_NORMAL 213
#define IDB_START_HOT 214
#define IDB_START_DISABLED 215

// The task list's state images: five 15 x 15 images side by side, 32-bit whose alpha is
// the mask (0 arrow down, 1 bars, 2 clock, 3 cross, 4 check mark), and the same mask as
// a 1-bit bitmap (white where transparent) for image lists made with ILC_MASK.
#define IDB_STATE_IMAGES 230
#define IDB_STATE_MASK 231
