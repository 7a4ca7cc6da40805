#pragma once

#include <cstdint>

#include "screen/services.h"

namespace vemu {

// The intro's delay primitive and its calibration share this one loop: each iteration polls the
// event loop once. A pause is a number of iterations, so it lasts as long as the calibration
// said that many polls take.
class PollingLoop {
 public:
  // The observer, if any, hears of every wait's start.
  explicit PollingLoop(Services& services, Observer* observer = nullptr)
      : services_(services), observer_(observer) {}

  // floor(limit) iterations counted in `counter`, none below 1; a limit too large for the
  // counter waits as long as it can.
  void busyWait(float limit, std::uint64_t& counter);

  // Counts iterations in `counter` from 1 while it is at most `limit`; a timer event's handler
  // may leave the loop early. Out of line, so that the calibration and every wait run exactly
  // the same code per iteration.
  [[gnu::noinline]] void countPolls(std::uint64_t& counter, std::uint64_t limit);

  // The iterations busyWait runs for `limit`.
  static std::uint64_t iterations(float limit);

 private:
  Services& services_;
  Observer* observer_;
};

}  // namespace vemu
