#pragma once

#include <atomic>
#include <thread>

#include "driver/intro.h"
#include "platform/web/web_host.h"
#include "screen/display.h"

namespace vemu {

// One play of the intro in a page. The intro runs on a thread of its own (a worker) in period
// time, sleeping there whenever it is ahead of the real clock, as on the desktop; the page's
// main thread reads what the monitor shows and whether the intro has ended, at each animation
// frame.
class WebPlayer {
 public:
  WebPlayer() : thread_([this] { play(); }) {}
  // Stops the intro if it still plays and waits for its thread.
  ~WebPlayer();
  WebPlayer(const WebPlayer&) = delete;
  WebPlayer& operator=(const WebPlayer&) = delete;

  const Display& display() const { return intro_.display(); }
  // When each scene ended, in seconds since the player started.
  const SceneLog& scenes() const { return host_.scenes(); }

  bool ended() const { return ended_.load(std::memory_order_acquire); }
  // How the intro ended; only once ended() says it has.
  const Outcome& outcome() const { return outcome_; }

 private:
  void play();

  WebHost host_;
  Intro intro_{host_};
  Outcome outcome_;
  std::atomic<bool> ended_{false};
  std::thread thread_;  // last: it starts once everything it uses exists
};

}  // namespace vemu
