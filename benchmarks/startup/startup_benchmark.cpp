// Start-up of the program beside bare Wine programs, in runs that interleave all three
// so that the machine's load meets each alike:
//   - start to the usage prompt on screen, beside `hello` (one message box, nothing else);
//   - start to a usable main window when the prompt is answered No at once, beside
//     `list_and_box` (a window with a list view, then a Yes/No box over it, answered the
//     same way). Usable: the window is enabled, the box is gone and the window's thread
//     answers a sent message, so work done after the answer is counted too.
// Each start has a fresh program folder; one warm-up round is left out. Every run is
// printed, then the medians and ratios, and whether the prompt stood over the already
// shown main window in every run, which the figures must not be bought by changing.
//
//   startup_benchmark [RUNS]   with QS_PROGRAM, QS_HELLO, QS_LIST_AND_BOX, QS_PROGRAM_RUNS set
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

struct Subject {
  const char* label;
  std::string executable;
  std::string box_caption;
  std::optional<std::string> window_caption;  // the window beneath the box, when there is one
};

struct Run {
  double to_box = 0;
  double to_usable = 0;         // only with a window beneath the box
  bool window_shown_under_box = false;
};

class Clock {
 public:
  Clock() {
    QueryPerformanceFrequency(&frequency_);
    QueryPerformanceCounter(&start_);
  }
  double milliseconds() const {
    LARGE_INTEGER now;
    QueryPerformanceCounter(&now);
    return 1000.0 * static_cast<double>(now.QuadPart - start_.QuadPart) / static_cast<double>(frequency_.QuadPart);
  }

 private:
  LARGE_INTEGER frequency_, start_;
};

// Polls every millisecond, so each figure is within about a millisecond of the moment.
template <class Condition>
void poll(const ProgramUnderTest& app, const Subject& subject, Condition condition) {
  const Clock clock;
  while (!condition()) {
    if (!app.running()) throw DriverError(std::string(subject.label) + " ended early");
    if (clock.milliseconds() > 60000) throw DriverError(std::string(subject.label) + " took over a minute");
    Sleep(1);
  }
}

Run measure(const Subject& subject, const std::string& run_name) {
  const ProgramFolder folder = ProgramFolder::create("startup-" + std::string(subject.label) + "-" + run_name,
                                                     subject.executable);
  Run run;
  const Clock clock;
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  std::optional<Window> box;
  poll(app, subject, [&] { return (box = app.find_window(subject.box_caption)).has_value(); });
  run.to_box = clock.milliseconds();
  if (!subject.window_caption) {
    MessageBoxWindow(box->handle()).press_ok();
    app.wait_for_exit();
    return run;
  }
  const std::optional<Window> beneath = app.find_window(*subject.window_caption);
  run.window_shown_under_box = beneath && beneath->visible() && !beneath->enabled();
  MessageBoxWindow(box->handle()).press_no();
  std::optional<Window> window;
  poll(app, subject, [&] {
    window = app.find_window(*subject.window_caption);
    return window && window->enabled() && !app.find_window(subject.box_caption);
  });
  DWORD_PTR ignored;
  SendMessageTimeoutW(window->handle(), WM_NULL, 0, 0, SMTO_NORMAL, 60000, &ignored);
  run.to_usable = clock.milliseconds();
  window->close();
  app.wait_for_exit();
  return run;
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
  try {
    const Subject program{"qingsheng_mv", path_from_environment("QS_PROGRAM"), "提示：是否打开晴声网网址？",
                          "青岚工坊晴声网解析工具 - 下载管理"};
    const Subject hello{"hello", path_from_environment("QS_HELLO"), "hello", std::nullopt};
    const Subject list_and_box{"list_and_box", path_from_environment("QS_LIST_AND_BOX"), "list box",
                               "list and box"};
    for (const Subject* subject : {&program, &hello, &list_and_box}) measure(*subject, "warm-up");
    std::vector<double> prompt, bare_box, usable, bare_usable, round_prompt_ratio, round_usable_ratio;
    int prompt_over_window = 0;
    for (int round = 1; round <= runs; ++round) {
      const Run p = measure(program, std::to_string(round));
      const Run h = measure(hello, std::to_string(round));
      const Run l = measure(list_and_box, std::to_string(round));
      prompt.push_back(p.to_box);
      usable.push_back(p.to_usable);
      bare_box.push_back(h.to_box);
      bare_usable.push_back(l.to_usable);
      round_prompt_ratio.push_back(p.to_box / h.to_box);
      round_usable_ratio.push_back(p.to_usable / l.to_usable);
      prompt_over_window += p.window_shown_under_box;
      std::printf("run %2d  prompt %7.1f  hello box %7.1f  |  usable after No %7.1f  list_and_box %7.1f ms%s\n",
                  round, p.to_box, h.to_box, p.to_usable, l.to_usable,
                  p.window_shown_under_box ? "" : "  (main window not shown beneath the prompt)");
      std::fflush(stdout);
    }
    const double m_prompt = median(prompt), m_box = median(bare_box);
    const double m_usable = median(usable), m_bare_usable = median(bare_usable);
    std::printf("medians of %d interleaved runs:\n", runs);
    std::printf("  start to usage prompt         %8.1f ms   bare hello box        %8.1f ms   ratio %.2f\n", m_prompt,
                m_box, m_prompt / m_box);
    std::printf("  start to usable window (No)   %8.1f ms   bare list_and_box     %8.1f ms   ratio %.2f\n", m_usable,
                m_bare_usable, m_usable / m_bare_usable);
    // The three programs of a round meet nearly the same load: the median of the rounds'
    // own ratios moves less than the ratio of the medians when the machine's load changes.
    std::printf("  median of each round's own ratio: to usage prompt %.2f, to usable window %.2f\n",
                median(round_prompt_ratio), median(round_usable_ratio));
    std::printf("  prompt over the shown, disabled main window in %d of %d runs\n", prompt_over_window, runs);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_benchmark: %s\n", error.what());
    return 1;
  }
}
