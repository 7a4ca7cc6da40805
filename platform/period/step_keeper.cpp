#include "platform/period/step_keeper.h"

#include <algorithm>
#include <cmath>

namespace vemu {

std::int64_t StepKeeper::keepStep(std::int64_t period) {
  const std::int64_t wall = clock_.now();
  if (wall < deadline(period)) {
    // Ahead by up to a slice (more after a long screen operation): wait for the real clock. A
    // wake-up before the deadline comes from a stop, which the host checks right after.
    clock_.sleepUntil(deadline(period));
  } else if (const std::int64_t behind = wall - deadline(period); behind > rules_.catchUpLimit) {
    origin_ += behind;
    fallenBehind_ += behind;
  }
  return period + slice();
}

void StepKeeper::setSpeed(double speed, std::int64_t period) {
  rebase(period, deadline(period));
  speed_ = speed;
}

std::int64_t StepKeeper::deadline(std::int64_t period) const {
  // A double holds the nanoseconds of hours exactly; at 1 × the division is exact.
  return origin_ + std::llround(static_cast<double>(period - base_) / speed_);
}

std::int64_t StepKeeper::slice() const {
  return std::max<std::int64_t>(
      1, std::llround(static_cast<double>(rules_.slice) * std::min(1.0, speed_)));
}

}  // namespace vemu
