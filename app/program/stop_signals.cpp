/*
 * Turns signals that would end the process into a number the program can poll. catchStopSignals()
 * installs one handler, which stores the latest signal in arrived for readers of stopSignal().
 * After stopAtOnceOnSignal() the same handler ends the process instead, so that call belongs after
 * the last look at the number.
 */
#include "app/program/stop_signals.h"

#include <unistd.h>

#include <csignal>

namespace vemu {

namespace {

std::atomic<int> arrived{0};
std::atomic<bool> atOnce{false};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void noteStopSignal(int signal) {
  // _exit may be called in a signal handler and runs no destructors or atexit functions; SIGINT,
  // 2, gives 130.
  if (atOnce.load()) _exit(128 + signal);
  arrived.store(signal);
}

// The signals whose default action ends the process, but for those of a fault (see the header).
constexpr int endingSignals[] = {
    SIGHUP,    SIGINT,  SIGQUIT, SIGUSR1,   SIGUSR2, SIGALRM,
    SIGTERM,   SIGXCPU, SIGXFSZ, SIGVTALRM, SIGPROF, SIGIO,
#ifdef SIGPWR
    SIGPWR,
#endif
#ifdef SIGSTKFLT
    SIGSTKFLT,
#endif
};

void catchUnlessIgnored(int signal, const struct sigaction& action) {
  struct sigaction before {};
  // A null new action only reads the present one.
  if (sigaction(signal, nullptr, &before) != 0 || before.sa_handler == SIG_IGN) return;
  sigaction(signal, &action, nullptr);
}

}  // namespace

void catchStopSignals() {
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  for (const int signal : endingSignals) catchUnlessIgnored(signal, action);
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) catchUnlessIgnored(signal, action);
}

void stopAtOnceOnSignal() {
  atOnce.store(true);
}

const std::atomic<int>& stopSignal() {
  return arrived;
}

}  // namespace vemu
