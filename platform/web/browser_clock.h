#pragma once

#include <functional>

#include "platform/period/step_keeper.h"

namespace vemu {

// The browser's clock, performance.now(), on the thread the module runs on (the page's player, a
// worker). A sleep yields to that thread's event loop (Asyncify unwinds the intro's stack and a
// timer rewinds it), so the player draws, takes the page's requests and leaves the processor
// idle meanwhile; a wake-up or an interruption from a request ends it at once. The requests'
// handlers run only while the intro sleeps, so an interruption always finds the sleep it ends.
class BrowserClock : public WallClock {
 public:
  // `beforeYield`, if any, runs each time before the thread yields to the browser: where the
  // page can hear what the slice just run has changed.
  explicit BrowserClock(std::function<void()> beforeYield = {})
      : beforeYield_(std::move(beforeYield)) {}

  std::int64_t now() override;
  void sleepUntil(std::int64_t deadline) override;
  void wake() override;
  void interrupt() override;

 private:
  std::function<void()> beforeYield_;
  bool woken_ = false;
  bool interrupted_ = false;
};

}  // namespace vemu
