#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <limits>
#include <mutex>
#include <vector>

#include "platform/period/step_keeper.h"

namespace vemu::test {

// A real clock under the test's control: it moves only when told to or when slept on, and
// sleeping takes no time, but for a sleep without a deadline, which lasts until interrupted or
// woken from another thread. It lists every deadline slept until (for the sleeping thread only);
// now(), pass(), interrupt() and wake() may be called from any thread.
class FakeClock : public WallClock {
 public:
  std::int64_t now() override { return now_.load(); }
  void sleepUntil(std::int64_t deadline) override {
    if (deadline == std::numeric_limits<std::int64_t>::max()) {
      std::unique_lock lock(mutex_);
      changed_.wait(lock, [this] { return interrupted_ || woken; });
      interrupted_ = false;
      return;
    }
    sleeps.push_back(deadline);
    std::int64_t current = now_.load();
    while (deadline > current && !now_.compare_exchange_weak(current, deadline)) {
    }
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken = true;
    changed_.notify_all();
  }
  void interrupt() override {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
    changed_.notify_all();
  }

  // Real time that passes while the thread works, is descheduled, or stands still.
  void pass(std::int64_t nanoseconds) { now_ += nanoseconds; }

  std::vector<std::int64_t> sleeps;
  std::atomic<bool> woken{false};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool interrupted_ = false;
  std::atomic<std::int64_t> now_{1'000'000'000'000};  // anywhere: only differences count
};

}  // namespace vemu::test
