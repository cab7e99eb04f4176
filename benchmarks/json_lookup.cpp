// Times one video lookup's use of the JSON document class: construct, parse a reply of
// about 4 KB shaped like the service's video-information reply, read the five values,
// destroy. Prints the first document of the process on its own, then the median of many
// runs and the share of construction in it. Run under Wine; not a test.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "json/scripted_json.h"

namespace {

using Clock = std::chrono::steady_clock;

const char* const READ_PATHS[] = {
    "videoInfo.coreVideoInfo.videoName",
    "videoInfo.coreVideoInfo.artistNames",
    "videoInfo.coreVideoInfo.videoUrlModels[0].videoUrl",
    "videoInfo.coreVideoInfo.videoUrlModels[1].videoUrl",
    "videoInfo.coreVideoInfo.videoUrlModels[2].videoUrl",
};

std::string url_model(int level, const char* name) {
  return "{\"videoUrl\":\"http://hc.qingsheng.example/mv/2024/0611/a81f" + std::to_string(level) +
         ".mp4?sc=9f2e41c07b&br=" + std::to_string(level * 1200) + "\",\"qualityLevel\":\"" + name +
         "\",\"fileSize\":" + std::to_string(30000000 + level * 17000000) +
         ",\"width\":" + std::to_string(640 * level) + ",\"height\":" + std::to_string(360 * level) + "}";
}

std::string related_video(int n) {
  return "{\"videoId\":" + std::to_string(7020000 + n) + ",\"videoName\":\"晴声精选第" + std::to_string(n) +
         "期 现场版\",\"artistNames\":\"青岚工坊\",\"posterPic\":\"http://img.qingsheng.example/p/" +
         std::to_string(n) + ".jpg\",\"duration\":" + std::to_string(180 + n) + ",\"tags\":[\"现场\",\"流行\"]}";
}

// A reply of about 4 KB: the members that the lookup reads, and the kind of bulk around them.
std::string sample_reply() {
  std::string related;
  for (int n = 1; n <= 20; ++n) {
    if (n > 1) related += ',';
    related += related_video(n);
  }
  return "{\"code\":0,\"message\":\"ok\",\"videoInfo\":{\"coreVideoInfo\":{\"videoId\":7012345,"
         "\"videoName\":\"青岚 - 晴声（现场版）\",\"artistNames\":\"青岚工坊 & 晴声乐队\",\"duration\":245,"
         "\"regdate\":\"2024-06-11\",\"description\":\"这是一段描述文字，\\\"引号\\\"与换行\\n都在其中。\","
         "\"videoUrlModels\":[" + url_model(1, "流畅") + "," + url_model(2, "高清") + "," + url_model(3, "超清") +
         "]},\"relatedVideos\":[" + related + "]}}";
}

// Times one lookup; returns the whole time and the construction time in milliseconds.
std::pair<double, double> one_lookup(const std::string& reply, std::size_t& read_bytes) {
  const auto start = Clock::now();
  auto doc = std::make_unique<ScriptedJson>();
  const auto constructed = Clock::now();
  doc->json_parse(reply);
  for (const char* path : READ_PATHS) read_bytes += doc->json_get_text(path).size();
  doc.reset();
  const auto end = Clock::now();
  const auto ms = [](auto from, auto to) { return std::chrono::duration<double, std::milli>(to - from).count(); };
  return {ms(start, end), ms(start, constructed)};
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Times the first lookup and then `runs` more; false when the reads did not work.
bool measure(const char* setting, int runs, const std::string& reply) {
  std::size_t read_bytes = 0;

  const auto [first_total, first_construct] = one_lookup(reply, read_bytes);
  const std::size_t bytes_per_lookup = read_bytes;
  std::vector<double> totals, constructs, shares;
  for (int i = 0; i < runs; ++i) {
    const auto [total, construct] = one_lookup(reply, read_bytes);
    totals.push_back(total);
    constructs.push_back(construct);
    shares.push_back(construct / total);
  }
  if (bytes_per_lookup == 0 || read_bytes != bytes_per_lookup * (runs + 1)) {
    std::printf("reads came back empty or changed: the script engine is not working\n");
    return false;
  }
  std::printf("%s\n", setting);
  std::printf("  first document in this setting: %.2f ms (construction %.2f ms)\n", first_total, first_construct);
  std::printf("  after the first: median %.2f ms, min %.2f ms, max %.2f ms\n", median(totals),
              *std::min_element(totals.begin(), totals.end()), *std::max_element(totals.begin(), totals.end()));
  std::printf("  construction: median %.2f ms, median share of a lookup %.0f%%\n", median(constructs),
              100 * median(shares));
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 300;
  const std::string reply = sample_reply();
  std::printf("reply: %zu bytes; %d runs after the first in each setting; the first setting's first\n"
              "document is the first of the process\n", reply.size(), runs);
  // As in the program, whose UI thread initialises OLE at start: each document's own COM
  // initialisation only counts up and down.
  com_initialize();
  const bool with_com =
      measure("thread holding a COM initialisation of its own (as the program's UI thread):", runs, reply);
  com_uninitialize();
  // A thread without one: each document's destruction takes the apartment down to zero.
  const bool without_com = measure("thread without a COM initialisation of its own:", runs, reply);
  return with_com && without_com ? 0 : 1;
}
