#include "resolver/video_info.h"

#include "json/scripted_json.h"
#include "platform/http_get.h"
#include "platform/utf8_text.h"
#include "resources/service_addresses.h"

void fetch_video_info(const std::string& video_id, std::string& video_name, std::string& artist_names,
                      std::string& url_smooth, std::string& url_hd, std::string& url_super_hd) {
  // A document of its own per lookup, started before anything is sent.
  ScriptedJson document;
  // The ID goes out untrimmed; the request percent-encodes only its spaces and control
  // characters, which would break the request line, and sends every other character as given.
  std::string reply_text = convert_utf8_to_gbk(http_get_bytes(VIDEO_INFO_URL_PREFIX + video_id));
  // The reply is data only: the document takes it as an escaped literal, never as script.
  // A reply that does not parse leaves a null document, from which every read gives "".
  document.json_parse(reply_text);
  video_name = document.json_get_text("videoInfo.coreVideoInfo.videoName");
  artist_names = document.json_get_text("videoInfo.coreVideoInfo.artistNames");
  url_smooth = document.json_get_text("videoInfo.coreVideoInfo.videoUrlModels[0].videoUrl");
  url_hd = document.json_get_text("videoInfo.coreVideoInfo.videoUrlModels[1].videoUrl");
  url_super_hd = document.json_get_text("videoInfo.coreVideoInfo.videoUrlModels[2].videoUrl");
}
