#include "platform/web/warm_up.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/live/loop_speed.h"

namespace vemu {

namespace {
// Ticks this far apart make the calibrated second about two milliseconds long, and every
// wait as much shorter.
constexpr auto fastTickPeriod = std::chrono::microseconds(100);
constexpr int rounds = 3;
constexpr auto pauseAfterRound = std::chrono::milliseconds(150);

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
}  // namespace

void warmUp(LiveHost& host) {
  for (int round = 0; round < rounds; ++round) {
    {
      FastLiveHost fast;
      auto intro = std::make_unique<Intro>(fast);
      intro->run();
    }
    std::this_thread::sleep_for(pauseAfterRound);
  }
  settleLoopSpeed(host);
}

}  // namespace vemu
