/*
 * Subtracts paused stretches from the real clock, so time freezes and later continues from the
 * same value.
 */
#include "platform/web/pausable_clock.h"

#include <limits>

namespace vemu {

std::int64_t PausableClock::now() {
  return (paused_ ? pausedAt_ : real_.now()) - pausedFor_;
}

void PausableClock::sleepUntil(std::int64_t deadline) {
  while (!woken_) {
    if (paused_) {
      // Until the resume cuts it short.
      real_.sleepUntil(std::numeric_limits<std::int64_t>::max());
      continue;
    }
    const std::int64_t left = deadline - now();
    if (left <= 0) return;
    // The deadline is on this clock, so only the remainder carries over to real time.
    real_.sleepUntil(real_.now() + left);
  }
}

void PausableClock::wake() {
  woken_ = true;
  real_.wake();
}

void PausableClock::setPaused(bool paused) {
  if (paused == paused_) return;
  if (paused) {
    pausedAt_ = real_.now();
  } else {
    // Paused at 100 and resumed at 130, this adds 30, so now() continues unbroken.
    pausedFor_ += real_.now() - pausedAt_;
  }
  paused_ = paused;
  if (!paused) real_.interrupt();
}

std::int64_t PausableClock::pausedFor() {
  return pausedFor_ + (paused_ ? real_.now() - pausedAt_ : 0);
}

}  // namespace vemu
