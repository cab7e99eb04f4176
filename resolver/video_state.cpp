/*
 * Defines the storage shared by the lookup, its handlers and the settings window.
 */
#include "resolver/video_state.h"

// Until it is set, 0 counts as on: the clipboard tick stops only at AUTO_DETECT_OFF.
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
