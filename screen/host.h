#pragma once

#include <cstdint>

namespace vemu {

// Receives the ticks of the system clock, 1193182 / 65536 times a second of period time, from
// the host as period time passes them.
class TickReceiver {
 public:
  virtual ~TickReceiver() = default;
  virtual void tick() = 0;
};

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

// Everything platform-specific the intro needs, and nothing else: the platform contract. One
// implementation plays in a window or a page on the real clock, another runs in virtual time
// for tests and capture. What the intro does is observed through an Observer (observer.h).
class Host {
 public:
  virtual ~Host() = default;

  // Called at every event poll, which takes the period machine's poll time; the live host also
  // notices a request to stop here.
  virtual void poll() = 0;

  // Makes up to `most` polls at once, as long as they would only pass period time (no tick, no
  // moment of the host's falls in them), and says how many it made; 0 when the next poll brings
  // something. A wait then costs the real processor a few calls per event instead of one call
  // per poll, and does exactly what polling one by one would.
  virtual std::uint64_t pollQuietly(std::uint64_t /*most*/) { return 0; }

  // The time a screen operation takes on the period machine, spent after it has drawn. Waits
  // never spend: they are counted loops.
  virtual void spend(std::int64_t nanoseconds) = 0;

  // Called right before the monitor may show a change: a write to the visible page, another
  // page or mode shown, or colour 0 shown as another colour. A live host may first wait there
  // for the real clock, so that the change shows no earlier than its moment.
  virtual void aboutToShow() {}

  // The tick source: after startTicks the receiver gets ticks until stopTicks.
  virtual void startTicks(TickReceiver& receiver) = 0;
  virtual void stopTicks() = 0;

  // The local time of day.
  virtual TimeOfDay timeOfDay() = 0;
};

}  // namespace vemu
