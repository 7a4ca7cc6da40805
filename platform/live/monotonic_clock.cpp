#include "platform/live/monotonic_clock.h"

#include <chrono>

namespace vemu {

namespace {
using Clock = std::chrono::steady_clock;
}  // namespace

std::int64_t MonotonicClock::now() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now().time_since_epoch())
      .count();
}

void MonotonicClock::sleepUntil(std::int64_t deadline) {
  const Clock::time_point until{std::chrono::nanoseconds(deadline)};
  std::unique_lock lock(mutex_);
  wake_.wait_until(lock, until, [this] { return woken_; });
}

void MonotonicClock::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

}  // namespace vemu
