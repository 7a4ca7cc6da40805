#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "screen/host.h"

namespace vemu {

// The host on the real clock: a tick thread raises the timer's ticks at 1193182 / 65536 Hz
// against the monotonic clock, the time of day is the local time, and another thread may ask
// the intro to stop, which it does at its next poll.
class LiveHost : public Host {
 public:
  LiveHost() = default;
  ~LiveHost() override;
  LiveHost(const LiveHost&) = delete;
  LiveHost& operator=(const LiveHost&) = delete;

  void poll() override {
    if (stopRequested_.load(std::memory_order_relaxed)) stopNow();
  }
  void spend(std::int64_t nanoseconds) override;
  void startTicks(TickReceiver& receiver) override;
  void stopTicks() override;
  TimeOfDay timeOfDay() override;

  // From any thread: the intro ends with this status at its next poll.
  void requestStop(int status);

 private:
  [[noreturn]] void stopNow();
  void runTicks(TickReceiver& receiver, std::chrono::steady_clock::time_point start);

  // Where the last spent time ended; consecutive costs continue from it.
  std::chrono::steady_clock::time_point spentUntil_{};

  std::atomic<bool> stopRequested_{false};
  std::atomic<int> stopStatus_{0};

  std::mutex tickMutex_;
  std::condition_variable tickWake_;
  bool ticking_ = false;
  std::thread tickThread_;
};

}  // namespace vemu
