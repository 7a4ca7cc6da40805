#include "platform/live/loop_speed.h"

#include <algorithm>
#include <cstddef>
#include <vector>

#include "driver/intro.h"
#include "screen/errors.h"

namespace vemu {

namespace {
using Clock = std::chrono::steady_clock;

// The speed is sampled over windows this long, each made of waits of this many polls, until
// this many windows in a row agree within the tolerance.
constexpr auto speedWindow = std::chrono::milliseconds(100);
constexpr float pollsPerWait = 100'000;
constexpr std::size_t agreeingWindows = 4;
constexpr double speedTolerance = 0.01;

// An intro whose waits can be run on their own: the loop the calibration counts with.
class LoopProbe : public Intro {
 public:
  using Intro::busyWait;
  using Intro::Intro;
};

// Polls per second over one window.
double loopSpeed(LoopProbe& probe) {
  const auto start = Clock::now();
  double polls = 0;
  Clock::time_point now;
  do {
    probe.busyWait(pollsPerWait);
    polls += pollsPerWait;
    now = Clock::now();
  } while (now - start < speedWindow);
  return polls / std::chrono::duration<double>(now - start).count();
}

bool holdsStill(const std::vector<double>& speeds) {
  const auto [slowest, fastest] = std::minmax_element(speeds.begin(), speeds.end());
  return *fastest - *slowest <= speedTolerance * *slowest;
}
}  // namespace

bool settleLoopSpeed(LiveHost& host, Clock::duration limit) {
  LoopProbe probe(host);
  std::vector<double> recent;
  const auto start = Clock::now();
  try {
    while (Clock::now() - start < limit) {
      recent.push_back(loopSpeed(probe));
      if (recent.size() > agreeingWindows) recent.erase(recent.begin());
      if (recent.size() == agreeingWindows && holdsStill(recent)) return true;
    }
  } catch (const ProgramEnd&) {
    // Asked to stop; the stop stays asked for, for the intro.
  }
  return false;
}

}  // namespace vemu
