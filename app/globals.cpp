#include "app/globals.h"

int selected_task = 0;
std::string handoff_flag;
std::string saved_download_dir;
std::vector<std::string>* fixed_drives = nullptr;
InMemoryModule* skin_module = nullptr;
ByteBuffer skin_data;
int skin_arg_1 = 0, skin_arg_2 = 0, skin_arg_3 = 0;
