#include "app/globals.h"

int selected_task = 0;
InMemoryModule* skin_module = nullptr;
ByteBuffer skin_data;
int skin_arg_1 = 0, skin_arg_2 = 0, skin_arg_3 = 0;
