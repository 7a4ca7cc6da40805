/*
 * Builds the next run's options from an ended host's restart options, replacing their start for a
 * seek.
 */
#include "platform/player/runs.h"

namespace vemu {

std::optional<LiveHostOptions> runAfter(const LiveHost& ended) {
  if (!ended.restartAt()) return std::nullopt;
  return ended.restartOptions();
}

LiveHostOptions runTo(const LiveHost& ended, std::int64_t to) {
  LiveHostOptions options = ended.restartOptions();
  options.start = to;
  return options;
}

}  // namespace vemu
