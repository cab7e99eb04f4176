#include "app/globals.h"

int auto_detect_mode = 0;
std::string last_clipboard_text;
std::string clipboard_video_id;
std::string video_name;
std::string artist_names;
std::string url_smooth;
std::string url_hd;
std::string url_super_hd;
int quality_choice = 0;
std::string chosen_video_url;
int selected_task = 0;
InMemoryModule* skin_module = nullptr;
ByteBuffer skin_data;
int skin_arg_1 = 0, skin_arg_2 = 0, skin_arg_3 = 0;
