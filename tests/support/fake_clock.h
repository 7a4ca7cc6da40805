#pragma once

#include <cstdint>
#include <vector>

#include "platform/period/step_keeper.h"

namespace vemu::test {

// A real clock under the test's control: it moves only when told to or when slept on, and
// sleeping takes no time. It lists every deadline slept until.
class FakeClock : public WallClock {
 public:
  std::int64_t now() override { return now_; }
  void sleepUntil(std::int64_t deadline) override {
    sleeps.push_back(deadline);
    if (deadline > now_) now_ = deadline;
  }
  void wake() override { woken = true; }

  // Real time that passes while the thread works or is descheduled.
  void pass(std::int64_t nanoseconds) { now_ += nanoseconds; }

  std::vector<std::int64_t> sleeps;
  bool woken = false;

 private:
  std::int64_t now_ = 1'000'000'000'000;  // anywhere: only differences count
};

}  // namespace vemu::test
