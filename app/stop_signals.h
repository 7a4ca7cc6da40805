#pragma once

#include <atomic>

namespace vemu {

// SIGINT and SIGTERM ask the program to stop instead of killing it, so that it can end cleanly.
void catchStopSignals();

// From now on a stop signal ends the program at once, with 128 + the signal's number: for the
// way out, where nothing looks for the signal any more and nothing may hold the program up.
void stopAtOnceOnSignal();

// The stop signal that has arrived, 0 while none has; the signal handler sets it.
const std::atomic<int>& stopSignal();

}  // namespace vemu
