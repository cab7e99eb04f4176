#pragma once
// The video resolution's program-wide state, on the UI thread only. Texts are GBK and
// start empty; the two switches are set at every start and stored nowhere.
#include <string>

extern int auto_detect_mode;
extern std::string last_clipboard_text;
extern std::string clipboard_video_id;
// The video information of the last lookup; a value is absent when its text is "".
extern std::string video_name;
extern std::string artist_names;
extern std::string url_smooth;
extern std::string url_hd;
extern std::string url_super_hd;
extern int quality_choice;
extern std::string chosen_video_url;

inline constexpr int AUTO_DETECT_ON = 1;
inline constexpr int AUTO_DETECT_OFF = 2;
inline constexpr int QUALITY_SUPER_HD = 1;
inline constexpr int QUALITY_HD = 2;
inline constexpr int QUALITY_SMOOTH = 3;
