#pragma once
// The video-information request: one GET of the service's API for a video ID, its UTF-8
// JSON reply read into five texts.
#include <string>

// Replaces all five texts by the values read from the reply, "" for every value that is
// absent or when anything failed. Blocks the calling thread for the whole request.
void fetch_video_info(const std::string& video_id, std::string& video_name, std::string& artist_names,
                      std::string& url_smooth, std::string& url_hd, std::string& url_super_hd);
