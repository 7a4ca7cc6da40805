#pragma once

#include <cstdint>

#include "platform/period/step_keeper.h"

namespace vemu {

// A real clock whose current sleep can also be cut short without ending the later ones.
class InterruptibleClock : public WallClock {
 public:
  // Ends the sleep going on now, if any; later sleeps last as asked.
  virtual void interrupt() = 0;
};

// The real clock as the intro sees it in the page: it stands still while paused, and a sleep
// lasts until its deadline has passed on this clock, however long a pause in between lasts. So a
// step keeper on it lets period time stand still from its next check on, and goes on from
// exactly there on resuming, the rest of the timeline moved by the pause. Everything here runs
// on the page's one thread: pausing happens while the intro sleeps.
class PausableClock : public WallClock {
 public:
  explicit PausableClock(InterruptibleClock& real) : real_(real) {}

  std::int64_t now() override;
  void sleepUntil(std::int64_t deadline) override;
  void wake() override;

  void setPaused(bool paused);
  bool paused() const { return paused_; }
  // The real time this clock has stood still so far.
  std::int64_t pausedFor();

 private:
  InterruptibleClock& real_;
  bool paused_ = false;
  bool woken_ = false;
  std::int64_t pausedAt_ = 0;   // the real time the pause began
  std::int64_t pausedFor_ = 0;  // the real time of the pauses that have ended
};

}  // namespace vemu
