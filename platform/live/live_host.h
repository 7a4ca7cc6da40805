#pragma once

#include <atomic>
#include <optional>

#include "platform/live/monotonic_clock.h"
#include "platform/period/period_time.h"
#include "platform/period/step_keeper.h"
#include "screen/host.h"

namespace vemu {

struct LiveHostOptions {
  std::int64_t tickPhaseNanoseconds = 0;  // as on the virtual host
  std::optional<TimeOfDay> timeOfDay;     // the local clock's when empty
  WallClock* clock = nullptr;             // the system's monotonic clock when null
  StepRules steps;
};

// The host on the real clock. The intro runs in period time, exactly as on the virtual host,
// and this host keeps period time in step with the real clock, sleeping whenever it is ahead,
// so that the intro keeps its pace on a busy machine and leaves the processor idle meanwhile.
// Another thread may ask the intro to stop, which it does at once. Period time 0 is when the
// host is made: make it right before the intro runs.
class LiveHost : public Host, protected PeriodTime {
 public:
  explicit LiveHost(LiveHostOptions options = {});

  void poll() override {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
    advance(periodPollNanoseconds);
  }
  void spend(std::int64_t nanoseconds) override;
  void startTicks(TickReceiver& receiver) override { PeriodTime::startTicks(receiver); }
  void stopTicks() override { PeriodTime::stopTicks(); }
  TimeOfDay timeOfDay() override;

  // From any thread: the intro ends with this status at once.
  void requestStop(int status);

  // On the intro's thread, or once it has ended.
  std::int64_t periodNow() const { return now(); }
  const StepKeeper& steps() const { return keeper_; }

 private:
  std::int64_t nextMoment() const override { return nextCheck_; }
  void momentPasses(std::int64_t moment) override;
  void stopIfRequested() {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
  }
  [[noreturn]] void stopNow();

  std::optional<TimeOfDay> timeOfDay_;
  MonotonicClock monotonic_;
  WallClock& clock_;
  StepKeeper keeper_;
  std::int64_t nextCheck_ = 0;

  std::atomic<bool> stopRequested_{false};
  std::atomic<int> stopStatus_{0};
};

}  // namespace vemu
