/*
 * Notes the latest SIGINT or SIGTERM in an atomic that stopSignal() gives out by reference for
 * polling, until stopAtOnceOnSignal() has the same handler end the process itself.
 */
#include "app/stop_signals.h"

#include <unistd.h>

#include <csignal>

namespace vemu {

namespace {

std::atomic<int> arrived{0};
std::atomic<bool> atOnce{false};
static_assert(std::atomic<int>::is_always_lock_free, "read and written in a signal handler");
static_assert(std::atomic<bool>::is_always_lock_free, "read in a signal handler");

extern "C" void noteStopSignal(int signal) {
  if (atOnce.load()) _exit(128 + signal);
  arrived.store(signal);
}

}  // namespace

void catchStopSignals() {
  // With sa_flags zero there is no SA_RESTART: a blocking call may return with EINTR.
  struct sigaction action {};
  action.sa_handler = noteStopSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
}

void stopAtOnceOnSignal() {
  atOnce.store(true);
}

const std::atomic<int>& stopSignal() {
  return arrived;
}

}  // namespace vemu
