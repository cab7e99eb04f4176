#pragma once
// The hand-off of a resolved video to the new-download window, through the settings file.
#include <string>

// The value of "下载检测" read on the poll's last tick.
extern std::string handoff_flag;

inline constexpr const char* HANDOFF_PENDING = "2";
inline constexpr const char* HANDOFF_IDLE = "1";

// Marks a hand-off pending, then stores the file name, the download address and the
// video's page address (from the video ID) in the settings file.
void write_handoff(const std::string& file_name, const std::string& download_url, const std::string& video_id);
// The poll of the main window's hand-off timer.
void on_handoff_timer_tick();
