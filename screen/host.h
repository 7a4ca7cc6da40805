#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vemu {

class Display;

// Receives the ticks of the system clock, 1193182 / 65536 times a second. May be called from
// another thread than the intro's.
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

// One call of a screen service, for observers that list what the intro does. The arguments are
// the ones the service was given; an absent optional argument is NaN. `text` is only valid for
// the length of the call.
struct Operation {
  std::string_view name;
  std::array<double, 5> args{};
  int argCount = 0;
  std::string_view text;
};

// Everything platform-specific the intro needs. One implementation plays in a window on the
// real clock, another runs in virtual time for tests and capture.
class Host {
 public:
  virtual ~Host() = default;

  // Called at every event poll: the virtual host advances its clock here, the live host
  // notices a request to stop.
  virtual void poll() = 0;

  // The time a screen operation takes on the period machine, spent after it has drawn. Waits
  // never spend: they are counted loops.
  virtual void spend(std::int64_t nanoseconds) = 0;

  // The tick source: after startTicks the receiver gets ticks until stopTicks.
  virtual void startTicks(TickReceiver& receiver) = 0;
  virtual void stopTicks() = 0;

  // The local time of day.
  virtual TimeOfDay timeOfDay() = 0;

  // The display the intro draws on has been created; a presenter shows it from now on.
  virtual void attachDisplay(const Display&) {}

  // Observation points; they cost nothing unless a host overrides them.
  virtual void operation(const Operation&) {}
  virtual void waitStarts(float /*limit*/, std::uint64_t /*iterations*/) {}
  virtual void sceneEnds(std::string_view /*scene*/) {}
  // The program is about to end: the graphics are still on the display.
  virtual void programEnds() {}
};

}  // namespace vemu
