#pragma once

#include <cstdint>
#include <functional>

#include "screen/host.h"

namespace vemu {

// The system clock ticks 1193182 / 65536 times a second: the time of tick k, exactly, in
// nanoseconds after tick 0 (rounded down).
constexpr std::int64_t tickTimeNanoseconds(std::int64_t k) {
  constexpr std::int64_t whole = 54'925'401;  // 65536e9 / 1193182, and the remainder:
  constexpr std::int64_t remainder = 184'018;
  return k * whole + k * remainder / 1'193'182;
}

// The one timer event: counts clock ticks down from its period and, each time a period ends,
// raises tickRaised. The ticks come from period time as the intro's own polls and screen
// operations pass them, so everything here lives on the intro's thread. Delivery happens only
// in pollEvents; while the handler runs the event is held and further occurrences are only
// remembered.
class TimerEvent : public TickReceiver {
 public:
  enum class State { off, on, held };
  using Handler = std::function<void()>;

  // Ticks in a period of n seconds: 18 n + round(n / 5), the remainder 3 or 4 rounding up.
  static std::uint32_t periodTicks(std::int32_t seconds);

  void enable();
  void arm(std::int32_t seconds, Handler handler);
  // Stops counting and delivery for good, as the end of the program does.
  void disable();

  // From the tick source, while the intro polls or spends time.
  void tick() override;

  // The event half of pollEvents: cheap when nothing is pending.
  void poll() {
    if (pending()) deliver();
  }

  // Whether the next poll would deliver something.
  bool pending() const { return tickRaised_ || queued_; }
  State state() const { return state_; }
  bool occurred() const { return occurred_; }
  std::uint32_t countdown() const { return countdown_; }

 private:
  void deliver();

  // The count, as the tick source sees it.
  bool counting_ = false;
  std::uint32_t countdown_ = 0xFFFFFFFFu;
  std::uint32_t reload_ = 0xFFFFFFFFu;
  bool tickRaised_ = false;

  // The event, as pollEvents sees it.
  State state_ = State::off;
  bool occurred_ = false;
  bool queued_ = false;
  Handler handler_;
};

}  // namespace vemu
