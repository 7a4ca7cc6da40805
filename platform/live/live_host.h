#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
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

  // From any thread. While paused, period time stands still: the intro stops at its next check
  // against the real clock (within a slice) and goes on from exactly there when resumed, and
  // the real time it stood still moves the rest of the timeline.
  void setPaused(bool paused);
  bool paused() const;
  // While paused: period time runs on by `nanoseconds` (a display refresh, say), then stands
  // still again at the first check at or after it.
  void step(std::int64_t nanoseconds);

  // Where the intro stands still in a pause, from any thread: the period time, and how many
  // times it has come to stand still so far; nothing while it runs.
  struct Standstill {
    std::int64_t periodTime = 0;
    std::uint64_t count = 0;
  };
  std::optional<Standstill> standstill() const;

  // On the intro's thread, or once it has ended.
  std::int64_t periodNow() const { return now(); }
  const StepKeeper& steps() const { return keeper_; }
  // The real time the intro has stood still in pauses.
  std::int64_t pausedFor() const { return pausedFor_; }

 private:
  std::int64_t nextMoment() const override { return nextCheck_; }
  void momentPasses(std::int64_t moment) override;
  void stopIfRequested() {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
  }
  [[noreturn]] void stopNow();
  // Whether period time must stand still now, with the lock on pauseMutex_ held.
  bool mustStandStill() const;
  void standStill();

  std::optional<TimeOfDay> timeOfDay_;
  MonotonicClock monotonic_;
  WallClock& clock_;
  StepKeeper keeper_;
  std::int64_t nextCheck_ = 0;

  std::atomic<bool> stopRequested_{false};
  std::atomic<int> stopStatus_{0};

  // Pausing, shared with the thread that pauses; read at every check, without the lock.
  std::atomic<bool> pauseAsked_{false};
  mutable std::mutex pauseMutex_;
  bool paused_ = false;
  std::int64_t stepAsked_ = 0;  // a step not yet begun
  bool standing_ = false;
  std::uint64_t standstills_ = 0;
  // The intro's thread only.
  std::int64_t stepUntil_ = -1;  // while stepping, where period time stands still again
  std::int64_t pausedFor_ = 0;
};

}  // namespace vemu
