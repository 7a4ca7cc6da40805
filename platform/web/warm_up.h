#pragma once

#include "platform/live/live_host.h"

namespace vemu {

// Plays the whole intro three times at high speed, drawing nowhere anyone sees, then runs the
// polling loop until its speed holds still, before the real play: one to three seconds in all.
//
// A browser first runs a function as quickly built code and builds optimised code once it has
// run a while; a call already running keeps the code it started with. The calibration loop is
// one call that runs for a whole second, so on a cold module it would count with the slow code
// while every later wait runs the fast one, and the waits would come out several times too
// short. The optimised code also assumes the calls it has seen and falls back to slow code when
// another comes, so the warm-up goes through the live host's own poll. A pause after each round
// lets the browser finish building in the background before the next call; with two rounds
// the calibration still ran on slow code now and then. Then the loop settles on `host`, the
// play's own, as on the desktop (loop_speed.h), so that the calibration does not start while
// code is still being swapped in or the page is still busy loading; a stop asked of `host`
// ends that at once.
void warmUp(LiveHost& host);

}  // namespace vemu
