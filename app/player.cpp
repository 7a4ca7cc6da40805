#include "app/player.h"

#include <chrono>
#include <iostream>
#include <memory>
#include <optional>

#include "app/stop_signals.h"
#include "platform/live/live_runner.h"
#include "screen/display.h"
#include "screen/errors.h"

namespace vemu {

namespace {

using Clock = std::chrono::steady_clock;

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);

// Why presenting stopped before the intro ended: a signal or the window's close, with the
// status to exit with.
std::optional<int> interruption(SdlWindow& window) {
  if (const int signal = stopSignal().load()) return 128 + signal;
  if (!window.handleEvents()) return 0;
  return std::nullopt;
}

// The text screen for a while; how the user interrupted it, if they did.
std::optional<int> showTextScreen(SdlWindow& window, Clock::duration length) {
  auto frame = std::make_unique<Display::Frame>();
  frame->mode = Display::Mode::text;
  for (const auto until = Clock::now() + length; Clock::now() < until;) {
    if (const auto stop = interruption(window)) return stop;
    window.present(*frame);
  }
  return std::nullopt;
}

// The text screen for a moment after the end, then the window closes.
int lingerOnTextScreen(SdlWindow& window, int status) {
  const auto stop = showTextScreen(window, textScreenLinger);
  return stop && *stop != 0 ? *stop : status;
}

// Until the intro ends or is stopped; a window lost meanwhile ends it too, leaving this.
int playUntilEnd(SdlWindow& window, const LiveHostOptions& options) {
  LiveHost host(options);
  LiveRunner intro(host);
  auto frame = std::make_unique<Display::Frame>();
  for (;;) {
    if (const auto stop = interruption(window)) {
      intro.stop(*stop);
      return *stop;
    }
    if (const auto outcome = intro.outcome()) {
      if (!outcome->message.empty()) std::cerr << outcome->message << '\n';
      return lingerOnTextScreen(window, outcome->status);
    }
    intro.display().snapshot(*frame);
    window.present(*frame);
  }
}

}  // namespace

int playInWindow(SdlWindow& window, const LiveHostOptions& options) {
  try {
    return playUntilEnd(window, options);
  } catch (const WindowLost& e) {
    // The intro has stopped by now: leaving playUntilEnd ended its thread.
    std::cerr << "vemu: " << e.what() << '\n';
    return failureStatus;
  }
}

}  // namespace vemu
