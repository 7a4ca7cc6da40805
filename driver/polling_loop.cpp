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
  // The polls in which nothing happens are made at once; each one that brings a tick or a
  // moment is made on its own, with the counter where polling one by one would have it.
  for (counter = 1; counter <= limit; ++counter) {
    counter += services_.pollQuietly(limit - counter + 1);
    if (counter > limit) break;
    services_.pollEvents();
  }
}

}  // namespace vemu
