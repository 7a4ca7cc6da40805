#pragma once

#include <atomic>
#include <optional>
#include <thread>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "screen/display.h"
#include "screen/observer.h"

namespace vemu {

// The intro playing on a thread of its own on a live host, from the runner's making until it
// ends or is stopped. A presenter on another thread reads the display and asks whether the
// intro has ended; stopping or destroying the runner waits for the thread to end.
class LiveRunner {
 public:
  // `host` (and `observer`, if any) must outlive the runner; period time starts when the host
  // was made.
  explicit LiveRunner(LiveHost& host, Observer* observer = nullptr);
  ~LiveRunner() { stop(1); }
  LiveRunner(const LiveRunner&) = delete;
  LiveRunner& operator=(const LiveRunner&) = delete;

  const Display& display() const { return intro_.display(); }

  // How the intro ended, once it has; from any one thread.
  std::optional<Outcome> outcome() const;

  // Makes the intro end now with `status` unless it already has, and waits for its thread.
  void stop(int status);

 private:
  void play();

  LiveHost& host_;
  Intro intro_;
  Outcome outcome_;
  std::atomic<bool> ended_{false};
  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace vemu
