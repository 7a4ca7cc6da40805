/*
 * Supplies refresh timing and a fixed time of day from the options, turning each passed moment
 * into one refresh() call.
 */
#include "platform/virtual/virtual_host.h"

namespace vemu {

VirtualHost::VirtualHost(VirtualHostOptions options)
    : PeriodTime(options.tickPhaseNanoseconds), options_(options) {}

std::int64_t VirtualHost::periodTimeOfOwnRefresh(std::int64_t k) const {
  return periodTimeOfRefresh(k, options_.refreshHz);
}

TimeOfDay VirtualHost::timeOfDay() {
  return options_.timeOfDay;
}

void VirtualHost::momentPasses(std::int64_t moment) {
  // Advanced first, so nextMoment() already gives the following boundary while refresh() runs.
  ++nextRefreshIndex_;
  refresh(moment);
}

}  // namespace vemu
