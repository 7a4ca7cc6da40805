#pragma once

#include <string_view>

#include "screen/host.h"

namespace vemu {

// The local clock's time of day, now.
TimeOfDay localTimeOfDay();

// HH:MM:SS or HH:MM:SS.cc, as the programs' --time-of-day takes it; false when it is not a
// time of day.
bool parseTimeOfDay(std::string_view text, TimeOfDay& time);

}  // namespace vemu
