/*
 * Joins the service's address macros with adjacent literals at compile time into two complete
 * texts.
 */
#include "resources/builtin_texts.h"

#include "resources/service_addresses.h"

extern const char USAGE_TEXT[] =
    "晴声网视频解析使用说明：\r\n"
    "\r\n"
    "1.浏览器打开晴声网网址：" QS_HOME_SITE_URL "\r\n"
    "\r\n"
    "2.点击喜欢的视频浏览器地址栏有这样链" QS_VIDEO_PAGE_URL_PREFIX "3128665 \r\n"
    "3.把网址最后面的数字“3128665” 复制到软件进行相关的解析下载事宜\r\n"
    "\r\n"
    "4.关于自动探测解析解释：复制曲目ID后会自动解析 配置里可以选择开关\r\n";

// 下载检测=1 equals HANDOFF_IDLE, so the sample values of a new file do not make the hand-off poll
// open a window.
extern const char DEFAULT_SETTINGS_TEXT[] =
    "[下载设置]\r\n"
    "下载检测=1\r\n"
    "歌曲名称=夜空中的灯 - 青岚乐队.mp4\r\n"
    "下载地址=" QS_SAMPLE_VIDEO_FILE_URL "\r\n"
    "源地址=" QS_VIDEO_PAGE_URL_PREFIX "\r\n"
    "下载目录=C:\\Users\\Administrator\\Desktop\\晴声网视频\\\r\n";
