#include "platform/web/browser_clock.h"

#include <emscripten/emscripten.h>

#include <cmath>
#include <limits>

namespace {

// Sleeps until performance.now() reaches `until` (milliseconds; Infinity for no timer), or
// until vemu_interrupt_sleep. Only one sleep is ever going on: the intro's.
// clang-format off
EM_ASYNC_JS(void, vemu_sleep_until, (double until), {
  await new Promise((resolve) => {
    const end = () => {
      clearTimeout(Module.vemuSleep.timer);
      Module.vemuSleep = null;
      resolve();
    };
    Module.vemuSleep = { end, timer: 0 };
    if (until !== Infinity) {
      // Rounded up: a timer that fires early would only be slept again.
      Module.vemuSleep.timer = setTimeout(end, Math.max(0, Math.ceil(until - performance.now())));
    }
  });
});

// Whether there was a sleep to end.
EM_JS(int, vemu_interrupt_sleep, (), {
  if (!Module.vemuSleep) return 0;
  Module.vemuSleep.end();
  return 1;
});
// clang-format on

}  // namespace

namespace vemu {

std::int64_t BrowserClock::now() {
  return static_cast<std::int64_t>(std::llround(emscripten_get_now() * 1e6));
}

void BrowserClock::sleepUntil(std::int64_t deadline) {
  if (woken_) return;
  if (interrupted_) {
    interrupted_ = false;
    return;
  }
  if (beforeYield_) beforeYield_();
  const bool forever = deadline == std::numeric_limits<std::int64_t>::max();
  vemu_sleep_until(forever ? INFINITY : static_cast<double>(deadline) / 1e6);
}

void BrowserClock::wake() {
  woken_ = true;
  interrupt();
}

void BrowserClock::interrupt() {
  if (!vemu_interrupt_sleep()) interrupted_ = true;  // ends the next sleep instead
}

}  // namespace vemu
