#include "driver/polling_loop.h"

#include <limits>

namespace vemu {

namespace {
constexpr std::uint64_t largest = std::numeric_limits<std::uint64_t>::max();
}  // namespace

std::uint64_t PollingLoop::iterations(float limit) {
  if (!(limit >= 1)) return 0;
  return limit < 1.8e19f ? static_cast<std::uint64_t>(limit) : largest - 1;
}

void PollingLoop::busyWait(float limit, std::uint64_t& counter) {
  const std::uint64_t count = iterations(limit);
  if (observer_) observer_->waitStarts(services_, limit, count);
  countPolls(counter, count);
}

void PollingLoop::countPolls(std::uint64_t& counter, std::uint64_t limit) {
  for (counter = 1; counter <= limit; ++counter) services_.pollEvents();
}

}  // namespace vemu
