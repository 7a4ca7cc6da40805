#include "platform/live/live_host.h"

#include <algorithm>
#include <ctime>

#include "screen/errors.h"
#include "screen/timer.h"

namespace vemu {

namespace {
using Clock = std::chrono::steady_clock;

// The k-th tick after the start, computed from the exact rate so that no error accumulates.
Clock::time_point tickDue(Clock::time_point start, std::int64_t k) {
  return start + std::chrono::nanoseconds(tickTimeNanoseconds(k));
}
}  // namespace

LiveHost::~LiveHost() {
  stopTicks();
}

void LiveHost::spend(std::int64_t nanoseconds) {
  // Costs that follow each other continue from where the last one ended, so that being late
  // by a few microseconds at each does not add up over thousands of them; after a gap (a wait,
  // or work that is not timed) they start afresh from now.
  constexpr auto gap = std::chrono::milliseconds(2);
  const auto now = Clock::now();
  if (now - spentUntil_ > gap) spentUntil_ = now;
  spentUntil_ += std::chrono::nanoseconds(nanoseconds);
  // The intro's thread owns its core: spinning on the clock is exact, and a stop request is
  // noticed at once.
  while (Clock::now() < spentUntil_) poll();
}

void LiveHost::startTicks(TickReceiver& receiver) {
  stopTicks();
  std::lock_guard lock(tickMutex_);
  ticking_ = true;
  tickThread_ = std::thread([this, &receiver, start = Clock::now()] { runTicks(receiver, start); });
}

void LiveHost::runTicks(TickReceiver& receiver, Clock::time_point start) {
  std::unique_lock lock(tickMutex_);
  for (std::int64_t k = 1; ticking_;) {
    if (tickWake_.wait_until(lock, tickDue(start, k), [this] { return !ticking_; })) break;
    // Every period that has passed is one tick, also after a late wake-up.
    for (const auto now = Clock::now(); tickDue(start, k) <= now; ++k) receiver.tick();
  }
}

void LiveHost::stopTicks() {
  {
    std::lock_guard lock(tickMutex_);
    ticking_ = false;
  }
  tickWake_.notify_all();
  if (tickThread_.joinable() && tickThread_.get_id() != std::this_thread::get_id()) {
    tickThread_.join();
  }
}

TimeOfDay LiveHost::timeOfDay() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  std::tm local{};
  localtime_r(&seconds, &local);
  const auto sinceSecond = now - std::chrono::system_clock::from_time_t(seconds);
  const auto hundredths = std::chrono::duration_cast<std::chrono::milliseconds>(sinceSecond) / 10;
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(std::max<std::int64_t>(0, hundredths.count()) % 100)};
}

void LiveHost::requestStop(int status) {
  stopStatus_.store(status, std::memory_order_relaxed);
  stopRequested_.store(true, std::memory_order_release);
}

void LiveHost::stopNow() {
  stopRequested_.load(std::memory_order_acquire);  // pairs with the release in requestStop
  throw ProgramEnd{stopStatus_.load(std::memory_order_relaxed)};
}

}  // namespace vemu
