#pragma once

#include <atomic>

namespace vemu {

// SIGINT and SIGTERM ask the program to stop instead of killing it, so that it can end cleanly.
void catchStopSignals();

// The stop signal that has arrived, 0 while none has; the signal handler sets it.
const std::atomic<int>& stopSignal();

}  // namespace vemu
