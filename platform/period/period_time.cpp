#include "platform/period/period_time.h"

#include <algorithm>

#include "screen/timer.h"

namespace vemu {

PeriodTime::PeriodTime(std::int64_t tickPhaseNanoseconds) : tickPhase_(tickPhaseNanoseconds) {}

std::int64_t PeriodTime::tickTime(std::int64_t k) const {
  return ticksStarted_ + tickPhase_ + tickTimeNanoseconds(k);
}

void PeriodTime::startTicks(TickReceiver& receiver) {
  receiver_ = &receiver;
  ticksStarted_ = now_;
  nextTickIndex_ = 0;
  while (tickTime(nextTickIndex_) <= now_) ++nextTickIndex_;
  scheduleNextEvent();
}

void PeriodTime::stopTicks() {
  receiver_ = nullptr;
  scheduleNextEvent();
}

void PeriodTime::catchUp() {
  // Ticks and the host's moments in time order, a tick first when they coincide, so that an
  // observer of the moments sees what the intro saw.
  for (;;) {
    const std::int64_t tick = receiver_ ? tickTime(nextTickIndex_) : never;
    const std::int64_t moment = nextMoment();
    if (std::min(tick, moment) > now_) break;
    if (tick <= moment) {
      ++nextTickIndex_;
      ++ticks_;
      receiver_->tick();
    } else {
      momentPasses(moment);
    }
  }
  scheduleNextEvent();
}

void PeriodTime::scheduleNextEvent() {
  const std::int64_t tick = receiver_ ? tickTime(nextTickIndex_) : never;
  nextEvent_ = std::min(tick, nextMoment());
}

}  // namespace vemu
