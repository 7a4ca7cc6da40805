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
  // The local clock's, read when the intro first asks, when empty.
  std::optional<TimeOfDay> timeOfDay;
  WallClock* clock = nullptr;  // the system's monotonic clock when null
  StepRules steps;
  double speed = 1;  // how many times as fast as the real clock period time runs
  // Period time first runs here without the real clock, as a seek does; 0 for none.
  std::int64_t start = 0;
  bool paused = false;  // period time stands still as soon as it may (at `start`)
};

// The host on the real clock. The intro runs in period time, exactly as on the virtual host,
// and this host keeps period time in step with the real clock, sleeping whenever it is ahead,
// so that the intro keeps its pace on a busy machine and leaves the processor idle meanwhile.
// Another thread may ask the intro to stop, which it does at once, or to go to another moment:
// a moment ahead it runs to freely, and for one behind it the intro ends and starts again on a
// new host (restartOptions) that runs freely to it; the intro's state needs no snapshot, since
// it is the same at the same period time on every run with the same time of day. Period time 0
// is when the host is made: make it right before the intro runs.
class LiveHost : public Host, protected PeriodTime {
 public:
  explicit LiveHost(LiveHostOptions options = {});

  void poll() override {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
    advance(periodPollNanoseconds);
  }
  std::uint64_t pollQuietly(std::uint64_t most) override {
    stopIfRequested();
    return advanceQuietly(most, periodPollNanoseconds);
  }
  void spend(std::int64_t nanoseconds) override;
  void aboutToShow() override;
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

  // From any thread: period time goes to `periodTime`, at the intro's next check against the
  // real clock (at once from a standstill). Ahead, it runs there without sleeping and takes up
  // the pace, or stands still when paused, right after the poll or the operation that reaches
  // it, as the virtual host samples a refresh; the intro then goes on exactly as on a run
  // straight through. Behind, the intro ends (with status 0) and restartAt() tells where to.
  void seek(std::int64_t periodTime);
  // From any thread: whether a seek asked for has not reached its moment yet, on this host.
  bool seeking() const;
  // From any thread: how many times as fast as the real clock period time runs, from the next
  // check on.
  void setSpeed(double speed);
  double speed() const;
  // From any thread: where the intro is: the moment of a seek under way, else the period time
  // of its last check against the real clock (within a slice of now, exact in a standstill).
  std::int64_t position() const;

  // Once the intro has ended: where a seek back asks it to start again (also one asked as it
  // ended, to a moment it had passed), and the options of the host to play it on: the same time
  // of day, speed and pause, running freely to there.
  std::optional<std::int64_t> restartAt() const;
  LiveHostOptions restartOptions() const;

  // Where the intro stands still in a pause, from any thread: the period time, and how many
  // times it has come to stand still so far; nothing while it runs.
  struct Standstill {
    std::int64_t periodTime = 0;
    std::uint64_t count = 0;
  };
  std::optional<Standstill> standstill() const;

  // From any thread: how many changes the monitor has been about to show (and shown, unless
  // the intro is asleep right before one): a presenter that has seen this many has nothing new.
  std::uint64_t changes() const { return changes_.load(std::memory_order_acquire); }
  // On the intro's thread: sleeps until the real clock has caught up with period time, as
  // before a change of the picture, for a moment that others observe (a scene's end).
  void keepUp();

  // On the intro's thread, or once it has ended.
  std::int64_t periodNow() const { return now(); }
  const StepKeeper& steps() const { return keeper_; }
  // The real time the intro has stood still in pauses.
  std::int64_t pausedFor() const { return pausedFor_; }

 private:
  std::int64_t nextMoment() const override { return nextCheck_; }
  void momentPasses(std::int64_t moment) override;
  // Sleeps while period time `until` (now or later) is ahead of the real clock.
  void keepStepTo(std::int64_t until);
  // Takes what was asked meanwhile, after a check against the real clock: a stop, a seek, a
  // change of speed, a pause.
  void takeAsked();
  void stopIfRequested() {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
  }
  [[noreturn]] void stopNow();
  // Whether the host has ended the intro (a stop, a seek back), which now shuts down.
  bool ending() const {
    return restartAt_.has_value() || stopRequested_.load(std::memory_order_relaxed);
  }
  // Whether period time must stand still now, with the lock on askMutex_ held.
  bool mustStandStill() const;
  // Stands still while paused; whether a seek ended the standstill.
  bool standStill();
  // A seek or a change of speed asked from another thread.
  void takeChanges();
  void beginSeek(std::int64_t to, std::uint64_t number);
  void arrive();

  LiveHostOptions options_;
  std::optional<TimeOfDay> timeOfDay_;
  MonotonicClock monotonic_;
  WallClock& clock_;
  StepKeeper keeper_;
  std::int64_t nextCheck_ = 0;
  // With StepRules::holdChanges: changes before this period time show at once, since the real
  // clock has reached the refresh that shows them.
  std::int64_t shownUntil_ = 0;
  std::atomic<std::uint64_t> changes_{0};

  std::atomic<bool> stopRequested_{false};
  std::atomic<int> stopStatus_{0};

  // Pausing, seeking and speed, shared with the thread that asks; read at every check, without
  // the lock.
  std::atomic<bool> pauseAsked_{false};
  std::atomic<bool> changesAsked_{false};
  mutable std::mutex askMutex_;
  bool paused_ = false;
  std::optional<std::int64_t> seekAsked_;  // a seek not yet begun
  std::optional<double> speedAsked_;
  std::atomic<double> speed_;
  std::atomic<std::uint64_t> seeksAsked_{0};
  std::atomic<std::uint64_t> seeksReached_{0};
  std::atomic<std::int64_t> seekMoment_{0};  // the last seek's
  std::atomic<std::int64_t> position_{0};
  bool standing_ = false;
  std::uint64_t standstills_ = 0;
  // The intro's thread only.
  std::int64_t pausedFor_ = 0;
  std::int64_t seekTo_ = -1;  // while seeking, where period time takes up the pace again
  std::uint64_t seekNumber_ = 0;
  std::optional<std::int64_t> restartAt_;
};

}  // namespace vemu
