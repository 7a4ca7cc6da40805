// How long the calibrated waits last on the live host: runs the start-up on the real clock (no
// window) and compares the five-second notice wait with five seconds.
#include <chrono>
#include <cstdio>

#include "driver/intro.h"
#include "platform/live/live_host.h"

namespace {

using Clock = std::chrono::steady_clock;

class TimingHost : public vemu::LiveHost, public vemu::Observer {
 public:
  // The first wait is the notice's; the start-up ends right after it, and so does the run.
  void waitStarts(const vemu::Screen&, float limit, std::uint64_t iterations) override {
    if (waitIterations != 0) return;
    waitStart = Clock::now();
    waitLimit = limit;
    waitIterations = iterations;
  }
  void sceneEnds(const vemu::Screen&, std::string_view) override {
    startUpEnd = Clock::now();
    requestStop(0);
  }

  Clock::time_point waitStart, startUpEnd;
  float waitLimit = 0;
  std::uint64_t waitIterations = 0;
};

}  // namespace

int main() {
  TimingHost host;
  vemu::Intro intro(host, &host);
  const auto start = Clock::now();
  const vemu::Outcome outcome = intro.run();
  const std::chrono::duration<double> total = Clock::now() - start;
  const std::chrono::duration<double> wait = host.startUpEnd - host.waitStart;
  const double perSecond = wait.count() / 5;
  std::printf("loopsPerSecond        %.0f\n", static_cast<double>(intro.loopsPerSecondValue()));
  std::printf("notice wait           %llu iterations in %.4f s\n",
              static_cast<unsigned long long>(host.waitIterations), wait.count());
  std::printf("one loopsPerSecond    %.4f s (target 1 s +- 3 %%: %s)\n", perSecond,
              perSecond > 0.97 && perSecond < 1.03 ? "met" : "MISSED");
  std::printf("start-up in all       %.4f s, status %d\n", total.count(), outcome.status);
  return outcome.status;
}
