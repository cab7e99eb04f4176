// Time from process start to the first window on screen: the program's usage prompt, and
// beside it a bare "hello" message box started the same way. Runs alternate between the
// two, each in a fresh program folder; one warm-up run of each is left out. Prints every
// run and the medians.
//
//   startup_benchmark [RUNS]   with QS_PROGRAM, QS_HELLO and QS_PROGRAM_RUNS set
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/program/driver/program_driver.h"

using namespace program_driver;

namespace {

struct Subject {
  const char* label;
  std::string executable;
  std::string caption;  // of the window whose appearance ends the measurement
  std::vector<double> milliseconds;
};

// Polls every millisecond, so the figure is within about a millisecond of the moment the
// window became visible.
double time_to_window(Subject& subject, int run) {
  const ProgramFolder folder =
      ProgramFolder::create(std::string("startup-") + subject.label + "-" + std::to_string(run), subject.executable);
  LARGE_INTEGER frequency, start, now;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  const ProgramUnderTest app = ProgramUnderTest::start(folder);
  for (;;) {
    if (app.find_window(subject.caption)) break;
    if (!app.running()) throw DriverError(std::string(subject.label) + " ended before its window showed");
    Sleep(1);
  }
  QueryPerformanceCounter(&now);
  return 1000.0 * static_cast<double>(now.QuadPart - start.QuadPart) / static_cast<double>(frequency.QuadPart);
}

double median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  const std::size_t middle = values.size() / 2;
  return values.size() % 2 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

}  // namespace

int main(int argc, char** argv) {
  const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 9;
  try {
    Subject program{"qingsheng_mv", path_from_environment("QS_PROGRAM"), "提示：是否打开晴声网网址？", {}};
    Subject hello{"hello", path_from_environment("QS_HELLO"), "hello", {}};
    time_to_window(program, 0);
    time_to_window(hello, 0);
    for (int run = 1; run <= runs; ++run) {
      for (Subject* subject : {&program, &hello}) {
        subject->milliseconds.push_back(time_to_window(*subject, run));
        std::printf("run %d %-13s %8.1f ms\n", run, subject->label, subject->milliseconds.back());
      }
    }
    const double program_median = median(program.milliseconds), hello_median = median(hello.milliseconds);
    std::printf("start to first window, median of %d runs:\n", runs);
    std::printf("  qingsheng_mv usage prompt %8.1f ms\n", program_median);
    std::printf("  bare hello message box    %8.1f ms\n", hello_median);
    std::printf("  difference %.1f ms, ratio %.2f\n", program_median - hello_median, program_median / hello_median);
    return 0;
  } catch (const std::exception& error) {
    std::fprintf(stderr, "startup_benchmark: %s\n", error.what());
    return 1;
  }
}
