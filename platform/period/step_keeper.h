#pragma once

#include <cstdint>

namespace vemu {

// A monotonic real clock in nanoseconds, and a way to wait for it.
class WallClock {
 public:
  virtual ~WallClock() = default;
  virtual std::int64_t now() = 0;
  // Returns once now() >= deadline, or earlier once wake() has been called (the caller checks
  // why).
  virtual void sleepUntil(std::int64_t deadline) = 0;
  // From any thread: ends this sleep and every later one at once, for good.
  virtual void wake() = 0;
  // From any thread: ends the sleep going on now, or else the next one, at once; the sleeps
  // after it last as asked.
  virtual void interrupt() = 0;
};

struct StepRules {
  // How far period time may run ahead of the real clock before the host sleeps: an eighth of
  // a display refresh, so a picture never shows early by a refresh. Every sleep costs the
  // processor a wake-up (about 20 µs on a virtual machine), so a shorter slice costs more. It
  // counts in whichever is shorter, period or real time: slowed down, a slice still lasts no
  // more real time; sped up, it still covers no more period time, so a scene's end falls on the
  // real clock as closely at 4 × as at 1 ×.
  std::int64_t slice = 2'000'000;
  // Whether a change of the picture waits for the first display refresh of period time that
  // shows it, as a recording samples it (Host::aboutToShow). Then only changes need the real
  // clock, and the slice can be long: between changes nothing shows that it runs ahead, and
  // at most one wake-up falls in each refresh that changes the picture.
  bool holdChanges = false;
  // How far the real clock may run ahead (the thread was descheduled) and still be caught up
  // with by running at full speed; a longer stall shifts the rest of the timeline instead.
  std::int64_t catchUpLimit = 100'000'000;
};

// Keeps period time in step with a real clock, the way an emulator paces its guest: period
// time runs in short slices and the host sleeps between them until the real clock has caught
// up. Every deadline is absolute, counted from the keeper's making, where period time 0 falls,
// so nothing drifts over thousands of slices. Period time may follow the real clock faster or
// slower than it goes (the speed); the intro never knows.
class StepKeeper {
 public:
  explicit StepKeeper(WallClock& clock, StepRules rules = {}, double speed = 1)
      : clock_(clock), rules_(rules), origin_(clock.now()), speed_(speed) {}

  // Period time has reached `period`. Sleeps while it is ahead of the real clock, or moves the
  // timeline when the real clock is too far ahead. Returns the period time of the next check.
  std::int64_t keepStep(std::int64_t period);

  // Moves the rest of the timeline later by `nanoseconds` of real time: period time stood
  // still that long (a pause).
  void moveTimeline(std::int64_t nanoseconds) { origin_ += nanoseconds; }

  // Period time `period`, reached just now, falls at this moment of the real clock: where a run
  // that went on without the clock (a seek) takes up the pace again.
  void placeNow(std::int64_t period) { rebase(period, clock_.now()); }

  // From period time `period` on, which keeps its place on the real clock, period time runs
  // `speed` times as fast as the real clock.
  void setSpeed(double speed, std::int64_t period);
  double speed() const { return speed_; }

  // The real time by which stalls longer than the catch-up limit have moved the timeline: how
  // far the run has fallen behind nominal time.
  std::int64_t fallenBehind() const { return fallenBehind_; }
  const StepRules& rules() const { return rules_; }

 private:
  // Where period time `period` falls on the real clock.
  std::int64_t deadline(std::int64_t period) const;
  // The timeline goes on from period time `period` at real time `wall`.
  void rebase(std::int64_t period, std::int64_t wall) {
    origin_ = wall;
    base_ = period;
  }
  std::int64_t slice() const;

  WallClock& clock_;
  StepRules rules_;
  std::int64_t origin_;  // where period time base_ falls on the real clock
  std::int64_t base_ = 0;
  double speed_;
  std::int64_t fallenBehind_ = 0;
};

}  // namespace vemu
