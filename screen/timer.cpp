/*
 * Turns clock ticks into handler calls: tick() only counts and raises a flag, and deliver(),
 * reached through poll(), makes it an occurrence and runs the handler.
 */
#include "screen/timer.h"

#include "screen/errors.h"

namespace vemu {

std::uint32_t TimerEvent::periodTicks(std::int32_t seconds) {
  if (seconds < 1 || seconds > 86400) failIllegalFunctionCall();
  const auto n = static_cast<std::uint32_t>(seconds);
  // 3 seconds: 0 fifths plus 1 for the remainder, so 54 + 1 = 55 ticks.
  const std::uint32_t fifths = n / 5 + (n % 5 >= 3 ? 1 : 0);
  return 18 * n + fifths;
}

void TimerEvent::enable() {
  if (state_ != State::off) return;
  counting_ = true;
  countdown_ = reload_;
  state_ = State::on;
}

void TimerEvent::arm(std::int32_t seconds, Handler handler) {
  const std::uint32_t period = periodTicks(seconds);
  countdown_ = period;
  reload_ = period;
  handler_ = std::move(handler);
  if (state_ == State::on && occurred_) queued_ = true;
}

void TimerEvent::disable() {
  counting_ = false;
  tickRaised_ = false;
  state_ = State::off;
  occurred_ = false;
  queued_ = false;
}

void TimerEvent::tick() {
  if (!counting_) return;
  if (--countdown_ == 0) {
    countdown_ = reload_;
    tickRaised_ = true;
  }
}

void TimerEvent::deliver() {
  if (tickRaised_) {
    tickRaised_ = false;
    occurred_ = true;
    if (state_ == State::on) queued_ = true;
  }
  if (!queued_) return;
  queued_ = false;
  occurred_ = false;
  // A poll made inside the handler then only sets occurred_, so the handler never nests; the check
  // after it queues the occurrence.
  state_ = State::held;
  if (handler_) handler_();
  state_ = State::on;
  if (occurred_) queued_ = true;
}

}  // namespace vemu
