/*
 * Reads the steady clock in nanoseconds and sleeps on a condition variable, so that another thread
 * can cut a sleep short: interrupt() ends one sleep, wake() that one and every later one.
 */
#include "platform/live/monotonic_clock.h"

#include <chrono>
#include <limits>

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
  const auto ended = [this] { return woken_ || interrupted_; };
  if (deadline == std::numeric_limits<std::int64_t>::max()) {
    wake_.wait(lock, ended);  // no deadline: until interrupted or woken
  } else {
    wake_.wait_until(lock, until, ended);
  }
  // Used up even if the deadline came first; an interrupt between sleeps ends the next at once.
  interrupted_ = false;
}

void MonotonicClock::interrupt() {
  {
    std::lock_guard lock(mutex_);
    interrupted_ = true;
  }
  wake_.notify_all();
}

void MonotonicClock::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wake_.notify_all();
}

}  // namespace vemu
