#pragma once

#include <cstdint>

#include "screen/host.h"

namespace vemu {

struct VirtualHostOptions {
  std::int64_t pollNanoseconds = 1000;  // virtual time one event poll takes
  // When tick 0 falls after the tick source starts, 0 up to one tick period; a tick at the very
  // moment of the start does not count.
  std::int64_t tickPhaseNanoseconds = 0;
  TimeOfDay timeOfDay{12, 0, 0, 0};  // what the clock of the day reads, always
  int refreshHz = 60;
};

// A host without threads or window: time is an integer count of nanoseconds that advances only
// when the intro polls or spends time, so every run with the same options is identical.
// Subclasses observe the run through the Host observation points and refresh().
class VirtualHost : public Host {
 public:
  explicit VirtualHost(VirtualHostOptions options = {});

  void poll() override { advance(options_.pollNanoseconds); }
  void spend(std::int64_t nanoseconds) override { advance(nanoseconds); }
  void startTicks(TickReceiver& receiver) override;
  void stopTicks() override;
  TimeOfDay timeOfDay() override;
  void attachDisplay(const Display& display) override { display_ = &display; }

  void advance(std::int64_t nanoseconds) {
    now_ += nanoseconds;
    if (now_ >= nextEvent_) catchUp();
  }

  std::int64_t now() const { return now_; }
  std::uint64_t ticksDelivered() const { return ticks_; }
  const Display* display() const { return display_; }

  // The time of tick number k (from 0, counted from the start of the tick source) and of
  // refresh boundary number k.
  std::int64_t tickTime(std::int64_t k) const;
  std::int64_t refreshTime(std::int64_t k) const;

 protected:
  // A refresh boundary has passed: what a monitor would show now.
  virtual void refresh(std::int64_t /*time*/) {}

 private:
  void catchUp();
  void scheduleNextEvent();

  VirtualHostOptions options_;
  std::int64_t now_ = 0;
  std::int64_t nextEvent_ = 0;
  TickReceiver* receiver_ = nullptr;
  std::int64_t ticksStarted_ = 0;
  std::int64_t nextTickIndex_ = 0;
  std::int64_t nextRefreshIndex_ = 1;
  std::uint64_t ticks_ = 0;
  const Display* display_ = nullptr;
};

}  // namespace vemu
