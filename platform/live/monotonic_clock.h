#pragma once

#include <condition_variable>
#include <mutex>

#include "platform/period/step_keeper.h"

namespace vemu {

// The system's monotonic clock. A wake-up ends its sleeps, so that a stop request does not wait
// for a long screen operation.
class MonotonicClock : public WallClock {
 public:
  std::int64_t now() override;
  void sleepUntil(std::int64_t deadline) override;
  void wake() override;
  void interrupt() override;

 private:
  std::mutex mutex_;
  std::condition_variable wake_;
  bool woken_ = false;
  bool interrupted_ = false;
};

}  // namespace vemu
