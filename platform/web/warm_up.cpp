#include "platform/web/warm_up.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"

namespace vemu {

namespace {
// Ticks this far apart make the calibrated second about two milliseconds long, and every
// wait as much shorter.
constexpr auto fastTickPeriod = std::chrono::microseconds(100);
constexpr int rounds = 3;
constexpr auto pauseAfterRound = std::chrono::milliseconds(150);

// The loop's speed is sampled over windows this long, each made of waits of this many polls,
// until this many windows in a row agree within the tolerance, or the time runs out.
constexpr auto speedWindow = std::chrono::milliseconds(100);
constexpr float pollsPerWait = 100'000;
constexpr std::size_t agreeingWindows = 4;
constexpr double speedTolerance = 0.01;
constexpr auto settleTimeLimit = std::chrono::seconds(2);

// The live host with its clock sped up: polls are the live host's own, ticks come thousands of
// times faster and drawing takes no time.
class FastLiveHost : public LiveHost {
 public:
  ~FastLiveHost() override { stopTicks(); }

  void spend(std::int64_t) override {}

  void startTicks(TickReceiver& receiver) override {
    stopTicks();
    ticking_.store(true);
    ticks_ = std::thread([this, &receiver] {
      while (ticking_.load()) {
        std::this_thread::sleep_for(fastTickPeriod);
        receiver.tick();
      }
    });
  }

  void stopTicks() override {
    ticking_.store(false);
    if (ticks_.joinable() && ticks_.get_id() != std::this_thread::get_id()) ticks_.join();
  }

 private:
  std::atomic<bool> ticking_{false};
  std::thread ticks_;
};

// An intro whose waits can be run on their own, to time the loop the calibration counts with.
class LoopProbe : public Intro {
 public:
  using Intro::busyWait;
  using Intro::Intro;
};

using Clock = std::chrono::steady_clock;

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

// Runs the loop until its speed holds still: the browser may still be swapping in its
// optimised code, or busy with the page's loading, and a calibration that counted through
// either would set every wait of the play too short or too long.
void settleLoopSpeed() {
  FastLiveHost host;
  LoopProbe probe(host);
  std::vector<double> recent;
  const auto start = Clock::now();
  while (Clock::now() - start < settleTimeLimit) {
    recent.push_back(loopSpeed(probe));
    if (recent.size() > agreeingWindows) recent.erase(recent.begin());
    if (recent.size() < agreeingWindows) continue;
    const auto [slowest, fastest] = std::minmax_element(recent.begin(), recent.end());
    if (*fastest - *slowest <= speedTolerance * *slowest) return;
  }
}
}  // namespace

void warmUp() {
  for (int round = 0; round < rounds; ++round) {
    {
      FastLiveHost host;
      auto intro = std::make_unique<Intro>(host);
      intro->run();
    }
    std::this_thread::sleep_for(pauseAfterRound);
  }
  settleLoopSpeed();
}

}  // namespace vemu
