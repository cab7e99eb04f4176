#include "app/download_manager.h"

// Not built yet: arrives with the download manager's start.
void init_download_manager() {}
