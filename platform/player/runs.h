#pragma once

#include <cstdint>
#include <optional>

#include "platform/live/live_host.h"

namespace vemu {

// A seek back ends the run under way, and the next run starts from the beginning on a new host
// that runs freely to the moment; a seek once the run has ended for good plays it again too.
// Both players (the window's runner and the page's module) go from run to run by these.

// The run that follows `ended`, if a seek back asked for one.
std::optional<LiveHostOptions> runAfter(const LiveHost& ended);
// The run to `to` that a seek asks for after `ended` came to its end.
LiveHostOptions runTo(const LiveHost& ended, std::int64_t to);

}  // namespace vemu
