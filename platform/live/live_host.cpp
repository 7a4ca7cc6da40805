#include "platform/live/live_host.h"

#include <algorithm>

#include "platform/period/local_time.h"
#include "screen/errors.h"

namespace vemu {

LiveHost::LiveHost(LiveHostOptions options)
    : PeriodTime(options.tickPhaseNanoseconds),
      timeOfDay_(options.timeOfDay),
      clock_(options.clock ? *options.clock : monotonic_),
      keeper_(clock_, options.steps) {}

void LiveHost::spend(std::int64_t nanoseconds) {
  advance(nanoseconds);
  stopIfRequested();
}

void LiveHost::momentPasses(std::int64_t) {
  // Checked against the real clock at the period time reached, which after a long screen
  // operation is well past the moment itself.
  nextCheck_ = keeper_.keepStep(now());
  stopIfRequested();
  if (pauseAsked_.load(std::memory_order_acquire)) standStill();
}

bool LiveHost::mustStandStill() const {
  return paused_ && stepAsked_ == 0 && (stepUntil_ < 0 || now() >= stepUntil_);
}

void LiveHost::standStill() {
  std::unique_lock lock(pauseMutex_);
  if (!mustStandStill()) {
    if (!paused_) stepUntil_ = -1;
  } else {
    stepUntil_ = -1;
    const std::int64_t from = clock_.now();
    standing_ = true;
    ++standstills_;
    // On the clock, so that a page whose one thread must not block yields meanwhile; a resume,
    // a step or a stop interrupts the sleep (or the next one, should it come first).
    while (mustStandStill() && !stopRequested_.load(std::memory_order_relaxed)) {
      lock.unlock();
      clock_.sleepUntil(never);
      lock.lock();
    }
    standing_ = false;
    const std::int64_t stood = clock_.now() - from;
    keeper_.moveTimeline(stood);
    pausedFor_ += stood;
  }
  if (stepAsked_ > 0) {
    // A step asked while another runs goes on from where that one ends.
    stepUntil_ = std::max(stepUntil_, now()) + stepAsked_;
    stepAsked_ = 0;
  }
  lock.unlock();
  stopIfRequested();
  // Check again right where a step ends.
  if (stepUntil_ >= 0) nextCheck_ = std::min(nextCheck_, stepUntil_);
}

void LiveHost::setPaused(bool paused) {
  {
    std::lock_guard lock(pauseMutex_);
    paused_ = paused;
    if (!paused) stepAsked_ = 0;
    pauseAsked_.store(paused, std::memory_order_release);
  }
  if (!paused) clock_.interrupt();
}

bool LiveHost::paused() const {
  std::lock_guard lock(pauseMutex_);
  return paused_;
}

std::optional<LiveHost::Standstill> LiveHost::standstill() const {
  std::lock_guard lock(pauseMutex_);
  if (!standing_) return std::nullopt;
  return Standstill{now(), standstills_};
}

void LiveHost::step(std::int64_t nanoseconds) {
  {
    std::lock_guard lock(pauseMutex_);
    if (!paused_ || nanoseconds <= 0) return;
    stepAsked_ += nanoseconds;
  }
  clock_.interrupt();
}

TimeOfDay LiveHost::timeOfDay() {
  return timeOfDay_ ? *timeOfDay_ : localTimeOfDay();
}

void LiveHost::requestStop(int status) {
  stopStatus_.store(status, std::memory_order_relaxed);
  stopRequested_.store(true, std::memory_order_release);
  clock_.wake();
}

void LiveHost::stopNow() {
  stopRequested_.load(std::memory_order_acquire);  // pairs with the release in requestStop
  throw ProgramEnd{stopStatus_.load(std::memory_order_relaxed)};
}

}  // namespace vemu
