#include "platform/live/live_host.h"

#include "platform/period/local_time.h"
#include "screen/errors.h"

namespace vemu {

LiveHost::LiveHost(LiveHostOptions options)
    : PeriodTime(options.tickPhaseNanoseconds),
      timeOfDay_(options.timeOfDay),
      clock_(options.clock ? *options.clock : monotonic_),
      keeper_(clock_, options.steps) {}

void LiveHost::spend(std::int64_t nanoseconds) {
  advance(nanoseconds);
  stopIfRequested();
}

void LiveHost::momentPasses(std::int64_t) {
  // Checked against the real clock at the period time reached, which after a long screen
  // operation is well past the moment itself.
  nextCheck_ = keeper_.keepStep(now());
  stopIfRequested();
}

TimeOfDay LiveHost::timeOfDay() {
  return timeOfDay_ ? *timeOfDay_ : localTimeOfDay();
}

void LiveHost::requestStop(int status) {
  stopStatus_.store(status, std::memory_order_relaxed);
  stopRequested_.store(true, std::memory_order_release);
  clock_.wake();
}

void LiveHost::stopNow() {
  stopRequested_.load(std::memory_order_acquire);  // pairs with the release in requestStop
  throw ProgramEnd{stopStatus_.load(std::memory_order_relaxed)};
}

}  // namespace vemu
