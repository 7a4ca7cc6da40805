#include "platform/period/step_keeper.h"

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
  return period + rules_.slice;
}

}  // namespace vemu
