#pragma once

#include <algorithm>
#include <cstdint>
#include <limits>

#include "screen/host.h"

namespace vemu {

// What one poll of the event loop takes on the period machine. Every host charges it, so that
// the calibration counts the same number of polls into its second on every host.
inline constexpr std::int64_t periodPollNanoseconds = 1000;

// The time of day that captures and tests play at unless told otherwise, so that their random
// numbers come out the same on every run.
inline constexpr TimeOfDay nominalTimeOfDay{12, 0, 0, 0};

// The display's refreshes in period time: refresh k falls at k × 10⁹ / hz nanoseconds, rounded
// down. A recording samples the picture at them, so a moment that is one of them has a frame.
inline constexpr int displayRefreshHz = 60;
constexpr std::int64_t periodTimeOfRefresh(std::int64_t k, int hz = displayRefreshHz) {
  return k * 1'000'000'000LL / hz;
}
// The number of the first refresh at or after period time `t` (t >= 0).
constexpr std::int64_t firstRefreshFrom(std::int64_t t, int hz = displayRefreshHz) {
  std::int64_t k = t * hz / 1'000'000'000LL;
  while (periodTimeOfRefresh(k, hz) < t) ++k;
  return k;
}

// The period machine's clock: an integer count of nanoseconds that advances only by what the
// intro's polls and screen operations take there. The timer's ticks fall on it at a phase plus
// k × 65536 / 1193182 s after the tick source starts, and a host may add moments of its own (a
// display refresh, a check against the real clock); both are handed out in time order as the
// clock passes them.
class PeriodTime {
 public:
  static constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();

  // When tick 0 falls after the tick source starts, 0 up to one tick period; a tick at the very
  // moment of the start does not count.
  explicit PeriodTime(std::int64_t tickPhaseNanoseconds = 0);
  virtual ~PeriodTime() = default;
  PeriodTime(const PeriodTime&) = delete;
  PeriodTime& operator=(const PeriodTime&) = delete;

  std::int64_t now() const { return now_; }
  std::uint64_t ticksDelivered() const { return ticks_; }

  void advance(std::int64_t nanoseconds) {
    now_ += nanoseconds;
    if (now_ >= nextEvent_) catchUp();
  }

  // Up to `most` advances of `each` in a row that pass no tick and no moment, made at once;
  // how many.
  std::uint64_t advanceQuietly(std::uint64_t most, std::int64_t each) {
    if (each <= 0 || nextEvent_ <= now_) return 0;
    const auto quiet = std::min(most, static_cast<std::uint64_t>((nextEvent_ - now_ - 1) / each));
    now_ += static_cast<std::int64_t>(quiet) * each;
    return quiet;
  }

  // After startTicks the receiver gets the ticks that period time passes, until stopTicks.
  void startTicks(TickReceiver& receiver);
  void stopTicks();

  // The time of tick number k, counted from 0 since the tick source started.
  std::int64_t tickTime(std::int64_t k) const;

 protected:
  // The host's next moment of its own after the ones already passed; never when it has none.
  virtual std::int64_t nextMoment() const { return never; }
  // Period time has reached `moment`; now() may already be past it. nextMoment() must move on.
  virtual void momentPasses(std::int64_t /*moment*/) {}
  // For a host whose next moment changed otherwise than by passing.
  void scheduleNextEvent();

 private:
  void catchUp();

  std::int64_t tickPhase_;
  std::int64_t now_ = 0;
  std::int64_t nextEvent_ = 0;
  TickReceiver* receiver_ = nullptr;
  std::int64_t ticksStarted_ = 0;
  std::int64_t nextTickIndex_ = 0;
  std::uint64_t ticks_ = 0;
};

}  // namespace vemu
