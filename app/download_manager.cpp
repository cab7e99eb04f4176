#include "app/download_manager.h"

#include "app/globals.h"
#include "platform/download_engine.h"
#include "platform/drives.h"

void init_download_manager() {
  // The receive buffer is given; 0 and 0 leave the retry wait and count at the engine's
  // defaults.
  download_engine_init(20480, 0, 0);
  *fixed_drives = list_drives(DRIVE_KIND_FIXED);
}
