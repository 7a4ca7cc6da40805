// The cost of going to a moment on the live host: the real time from asking for a seek until
// the intro stands still at the moment, for seeks ahead and back to moments across the run,
// paused so that the intro waits there. A seek back plays the intro again from its start.
//   vemu_seek_cost [SEEKS]   (default 60)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <thread>
#include <vector>

#include "platform/live/live_runner.h"
#include "platform/period/period_time.h"

namespace {

using Clock = std::chrono::steady_clock;

// Waits until the intro stands still after its seek; the seconds that took.
double secondsToStandstill(const vemu::LiveRunner& runner, Clock::time_point asked) {
  while (runner.seeking() || !runner.standstill()) {
    std::this_thread::sleep_for(std::chrono::microseconds(200));
  }
  return std::chrono::duration<double>(Clock::now() - asked).count();
}

}  // namespace

int main(int argc, char** argv) {
  const int seeks = argc > 1 ? std::atoi(argv[1]) : 60;
  if (seeks < 1) {
    std::fprintf(stderr, "usage: vemu_seek_cost [SEEKS]\n");
    return 2;
  }
  vemu::LiveHostOptions options;
  options.timeOfDay = vemu::nominalTimeOfDay;
  options.paused = true;
  vemu::LiveRunner runner(options);
  secondsToStandstill(runner, Clock::now());

  // Refreshes across the whole run, 69.8 s, in a fixed random order.
  std::mt19937 random(18);
  std::uniform_int_distribution<std::int64_t> refresh(0, 69 * 60 + 45);
  std::vector<double> costs, back, ahead;
  std::int64_t at = 0;
  for (int i = 0; i < seeks; ++i) {
    const std::int64_t to = vemu::periodTimeOfRefresh(refresh(random));
    const Clock::time_point asked = Clock::now();
    runner.seek(to);
    const double cost = secondsToStandstill(runner, asked);
    costs.push_back(cost);
    (to < at ? back : ahead).push_back(cost);
    at = to;
  }
  runner.stop(0);

  const auto report = [](const char* what, std::vector<double> v) {
    if (v.empty()) return;
    std::sort(v.begin(), v.end());
    std::printf("%-6s %3zu seeks: median %6.1f ms, worst %6.1f ms\n", what, v.size(),
                1e3 * v[v.size() / 2], 1e3 * v.back());
  };
  report("ahead", ahead);
  report("back", back);
  report("all", costs);
  std::sort(costs.begin(), costs.end());
  const bool met = costs[costs.size() / 2] <= 0.100 && costs.back() <= 0.250;
  std::printf("goal: median at most 100 ms, worst at most 250 ms: %s\n", met ? "met" : "MISSED");
  return met ? 0 : 1;
}
