#include "platform/virtual/virtual_host.h"

#include "screen/timer.h"

#include <algorithm>
#include <limits>

namespace vemu {

namespace {
constexpr std::int64_t never = std::numeric_limits<std::int64_t>::max();
}  // namespace

VirtualHost::VirtualHost(VirtualHostOptions options) : options_(options) {
  scheduleNextEvent();
}

std::int64_t VirtualHost::tickTime(std::int64_t k) const {
  return ticksStarted_ + options_.tickPhaseNanoseconds + tickTimeNanoseconds(k);
}

std::int64_t VirtualHost::refreshTime(std::int64_t k) const {
  return k * 1'000'000'000LL / options_.refreshHz;
}

void VirtualHost::startTicks(TickReceiver& receiver) {
  receiver_ = &receiver;
  ticksStarted_ = now_;
  nextTickIndex_ = 0;
  while (tickTime(nextTickIndex_) <= now_) ++nextTickIndex_;
  scheduleNextEvent();
}

void VirtualHost::stopTicks() {
  receiver_ = nullptr;
  scheduleNextEvent();
}

TimeOfDay VirtualHost::timeOfDay() {
  return options_.timeOfDay;
}

void VirtualHost::catchUp() {
  // Ticks and refreshes in time order, so that an observer sees what the intro saw.
  for (;;) {
    const std::int64_t tick = receiver_ ? tickTime(nextTickIndex_) : never;
    const std::int64_t frame = refreshTime(nextRefreshIndex_);
    if (std::min(tick, frame) > now_) break;
    if (tick <= frame) {
      ++nextTickIndex_;
      ++ticks_;
      receiver_->tick();
    } else {
      ++nextRefreshIndex_;
      refresh(frame);
    }
  }
  scheduleNextEvent();
}

void VirtualHost::scheduleNextEvent() {
  const std::int64_t tick = receiver_ ? tickTime(nextTickIndex_) : never;
  nextEvent_ = std::min(tick, refreshTime(nextRefreshIndex_));
}

}  // namespace vemu
