#pragma once

#include <cstdint>

#include "platform/period/period_time.h"
#include "screen/host.h"

namespace vemu {

struct VirtualHostOptions {
  std::int64_t pollNanoseconds = periodPollNanoseconds;  // what one event poll takes
  // When tick 0 falls after the tick source starts, 0 up to one tick period; a tick at the very
  // moment of the start does not count.
  std::int64_t tickPhaseNanoseconds = 0;
  TimeOfDay timeOfDay = nominalTimeOfDay;  // what the clock of the day reads, always
  int refreshHz = displayRefreshHz;
};

// A host without threads or window: period time is all there is, and it advances only when the
// intro polls or spends time, so every run with the same options is identical. Subclasses see
// each display refresh through refresh().
class VirtualHost : public Host, public PeriodTime {
 public:
  explicit VirtualHost(VirtualHostOptions options = {});

  void poll() override { advance(options_.pollNanoseconds); }
  std::uint64_t pollQuietly(std::uint64_t most) override {
    return advanceQuietly(most, options_.pollNanoseconds);
  }
  void spend(std::int64_t nanoseconds) override { advance(nanoseconds); }
  void startTicks(TickReceiver& receiver) override { PeriodTime::startTicks(receiver); }
  void stopTicks() override { PeriodTime::stopTicks(); }
  TimeOfDay timeOfDay() override;
  // The period time of refresh boundary number k, at this host's refresh rate.
  std::int64_t periodTimeOfOwnRefresh(std::int64_t k) const;

 protected:
  // A refresh boundary has passed: what a monitor would show now.
  virtual void refresh(std::int64_t /*time*/) {}

 private:
  std::int64_t nextMoment() const override { return periodTimeOfOwnRefresh(nextRefreshIndex_); }
  void momentPasses(std::int64_t moment) override;

  VirtualHostOptions options_;
  std::int64_t nextRefreshIndex_ = 1;
};

}  // namespace vemu
