#pragma once

#include <chrono>

#include "platform/live/live_host.h"

namespace vemu {

// How long settleLoopSpeed may take at most.
inline constexpr std::chrono::steady_clock::duration loopSettleLimit = std::chrono::seconds(2);

// Runs the intro's polling loop on this thread, timed in short windows, until its speed holds
// still or `limit` has passed, so that the calibration that follows counts at the speed the
// waits will run at. A core that has been idle runs the first moments of a busy loop slowly
// while the processor raises its clock (or a virtual machine's host gives the core its share,
// or a browser swaps in optimised code), and a calibration counted then makes every wait of
// the run short.
//
// The polls are `host`'s own, so the waits pass its observation points like any other. A stop
// asked of the host meanwhile ends the settling (false); the intro then stops at its first
// poll. Returns whether the speed settled within the limit.
bool settleLoopSpeed(LiveHost& host, std::chrono::steady_clock::duration limit = loopSettleLimit);

}  // namespace vemu
