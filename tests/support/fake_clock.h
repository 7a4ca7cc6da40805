#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "platform/period/step_keeper.h"

namespace vemu::test {

// A real clock under the test's control: it moves only when told to or when slept on, and
// sleeping takes no time. It lists every deadline slept until (for the sleeping thread only);
// now() and pass() may be called from any thread.
class FakeClock : public WallClock {
 public:
  std::int64_t now() override { return now_.load(); }
  void sleepUntil(std::int64_t deadline) override {
    sleeps.push_back(deadline);
    std::int64_t current = now_.load();
    while (deadline > current && !now_.compare_exchange_weak(current, deadline)) {
    }
  }
  void wake() override { woken = true; }

  // Real time that passes while the thread works, is descheduled, or stands still.
  void pass(std::int64_t nanoseconds) { now_ += nanoseconds; }

  std::vector<std::int64_t> sleeps;
  std::atomic<bool> woken{false};

 private:
  std::atomic<std::int64_t> now_{1'000'000'000'000};  // anywhere: only differences count
};

}  // namespace vemu::test
