// From the clipboard holding a video ID to the watch's question on screen, against the
// fake service through the built-in API host (run inside the API host harness), beside the
// request's own time: the same GET made from this process with the program's HTTP GET.
// Prints every run and the medians.
#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/http_get.h"
#include "resources/service_addresses.h"
#include "tests/program/driver/program_driver.h"

using namespace program_driver;
using Clock = std::chrono::steady_clock;

namespace {

double milliseconds(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t n = values.size();
  return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

const std::string VIDEO_ID = "3107734";
const std::string CAPTION = "歌曲：晴空下的约定";

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  try {
    const ProgramFolder folder = ProgramFolder::create("resolution_benchmark", path_from_environment("QS_PROGRAM"));
    const ProgramUnderTest app = ProgramUnderTest::start(folder);
    app.wait_for_message_box("提示：是否打开晴声网网址？").press_no();
    const Window main_window = app.wait_for_window("青岚工坊晴声网解析工具 - 下载管理");
    wait_until([&] { return main_window.enabled(); }, 5s);

    std::vector<double> to_question, request;
    for (int run = 0; run <= runs; ++run) {  // run 0 warms up
      const auto requested = Clock::now();
      const ByteBuffer reply = http_get_bytes(VIDEO_INFO_URL_PREFIX + VIDEO_ID);
      const double request_ms = milliseconds(Clock::now() - requested);
      if (reply.empty()) throw DriverError("the API gave no reply: run inside the API host harness");

      const auto copied = Clock::now();
      put_on_clipboard(VIDEO_ID);
      std::optional<Window> question;
      if (!wait_until([&] { return (question = app.find_window(CAPTION)).has_value(); }, 20s))
        throw DriverError("no question appeared");
      const double question_ms = milliseconds(Clock::now() - copied);
      MessageBoxWindow(question->handle()).press_no();
      wait_until([&] { return !question->exists(); }, 5s);
      Sleep(150);  // the watch runs at 100 ms again
      if (run == 0) continue;
      to_question.push_back(question_ms);
      request.push_back(request_ms);
      std::printf("run %2d: clipboard to question %7.1f ms, request alone %6.1f ms\n", run, question_ms, request_ms);
    }
    const double q = median(to_question), r = median(request);
    std::printf("median of %d runs: clipboard to question %.1f ms, request alone %.1f ms, above the request %.1f ms\n",
                runs, q, r, q - r);
    main_window.close();
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "resolution_benchmark: %s\n", error.what());
    return 1;
  }
}
