#pragma once
// Every address of the service in one place. The service and its hosts are fictional and
// use the reserved .example domain. Kept as macros so that built-in texts can join them
// with other literals at compile time.
#define QS_HOME_SITE_URL "http://www.qingsheng.example/"
#define QS_SERVICE_HOME_URL "http://mv.qingsheng.example/"
#define QS_VIDEO_INFO_URL_PREFIX "http://mvapi.qingsheng.example/main/get-h-mv-info?json=true&videoId="
#define QS_VIDEO_PAGE_URL_PREFIX "http://v.qingsheng.example/video/"
#define QS_SAMPLE_VIDEO_FILE_URL "http://hc.qingsheng.example/mv/2016/08/3107734_hd.flv?wsSecret=5f1a&wsTime=57b2"

// The service's music-video home page, offered at every start.
inline constexpr const char* SERVICE_HOME_URL = QS_SERVICE_HOME_URL;
// The video-information API, followed by a video ID.
inline constexpr const char* VIDEO_INFO_URL_PREFIX = QS_VIDEO_INFO_URL_PREFIX;
// The video pages, followed by a video ID.
inline constexpr const char* VIDEO_PAGE_URL_PREFIX = QS_VIDEO_PAGE_URL_PREFIX;
