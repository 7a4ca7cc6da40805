#pragma once

#include <cstdint>

#include "screen/host.h"
#include "screen/numeric.h"
#include "screen/random.h"
#include "screen/screen.h"
#include "screen/timer.h"

namespace vemu {

// Every service the intro's code calls: the screen, the timer event, the random numbers, the
// time of day and the end of the program, over one host.
class Services : public Screen {
 public:
  explicit Services(Host& host, Observer* observer = nullptr) : Screen(host, observer) {}
  Services(const Services&) = delete;
  Services& operator=(const Services&) = delete;

  // Delivers a pending timer event; called before every step and in every wait iteration.
  void pollEvents() {
    host_.poll();
    timer_.poll();
  }

  // Up to `most` event polls at once while they would deliver nothing; how many (see
  // Host::pollQuietly).
  std::uint64_t pollQuietly(std::uint64_t most) {
    return timer_.pending() ? 0 : host_.pollQuietly(most);
  }

  void enableTimerEvent() { timer_.enable(); }
  void armTimerEvent(std::int32_t seconds, TimerEvent::Handler handler) {
    timer_.arm(seconds, std::move(handler));
  }

  float secondsSinceMidnight();
  void reseedRandom(double seed) { vemu::reseedRandom(random_, seed); }
  float randomFraction() { return vemu::randomFraction(random_); }

  // Stops event delivery, puts the start-up text screen back, releases the tick source and
  // ends the program with status 0 (by unwinding to the host's entry point).
  [[noreturn]] void endProgram();

  const TimerEvent& timer() const { return timer_; }
  const RandomState& random() const { return random_; }

 protected:
  void startTickSource() { host_.startTicks(timer_); }
  // What every end of the program does: no more events, the text screen back, no more ticks.
  void shutDown();

 private:
  TimerEvent timer_;
  RandomState random_;
};

}  // namespace vemu
