#pragma once

#include <atomic>

namespace vemu {

// Every signal that would end the program by default asks it to stop instead, so that it can
// end cleanly and exit with 128 + N: SIGINT, SIGTERM, SIGHUP, SIGQUIT (without its core dump),
// SIGUSR1, SIGALRM and the like. A signal ignored when the program starts (nohup) stays
// ignored. The signals of a fault in the program itself (SIGSEGV, SIGBUS, SIGFPE, SIGILL,
// SIGABRT, SIGTRAP, SIGSYS) keep their default: nothing can go on after them. SIGPIPE is the
// program's own choice.
void catchStopSignals();

// From now on a stop signal ends the program at once, with 128 + the signal's number: for the
// way out, where nothing looks for the signal any more and nothing may hold the program up.
void stopAtOnceOnSignal();

// The stop signal that has arrived, 0 while none has; the signal handler sets it.
const std::atomic<int>& stopSignal();

}  // namespace vemu
