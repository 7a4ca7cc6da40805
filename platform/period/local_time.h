#pragma once

#include "screen/host.h"

namespace vemu {

// The local clock's time of day, now.
TimeOfDay localTimeOfDay();

}  // namespace vemu
