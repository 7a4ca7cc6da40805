#pragma once

#include <chrono>
#include <cstdint>
#include <optional>
#include <thread>

#include "platform/live/live_runner.h"

namespace vemu::test {

// Waits until the runner's intro has reached its seek and stands still there, and gives the
// period time it stands at: the moment's or, where an operation was going on then, the end of
// that operation. None after three minutes at least: room for a replay under a sanitizer on a busy
// machine.
inline std::optional<std::int64_t> standingAfterSeek(const LiveRunner& runner) {
  for (int i = 0; i < 180'000; ++i) {
    if (!runner.seeking()) {
      if (const auto still = runner.standstill()) return still->periodTime;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

}  // namespace vemu::test
