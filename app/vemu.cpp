// vemu: plays the intro in a window. The intro runs on a thread of its own; the main thread
// owns the window and presents the display at every refresh until the intro ends, the window
// is closed or a signal arrives.
#include <atomic>
#include <chrono>
#include <csignal>
#include <future>
#include <iostream>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>

#include "app/stop_signals.h"
#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/live/loop_speed.h"
#include "platform/live/sdl_window.h"
#include "version.h"

namespace {

using vemu::Display;
using vemu::Outcome;
using Clock = std::chrono::steady_clock;

constexpr const char* usage =
    "usage: vemu [--help | --version]\n"
    "Plays the intro in a window; Alt+Enter or F11 toggles fullscreen.\n";

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);
// How long the window shows the text screen before the intro starts: the window is mapped and
// its first pictures are out, so that the calibration counts on a machine that has settled.
constexpr auto textScreenSettle = std::chrono::milliseconds(150);

// The status for the command line, or nothing when the intro is to play.
std::optional<int> handleArguments(int argc, char** argv) {
  if (argc == 1) return std::nullopt;
  const std::string_view arg = argv[1];
  if (argc == 2 && arg == "--help") {
    std::cout << usage;
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    std::cout << "vemu " << VEMU_VERSION << '\n';
    return 0;
  }
  if (argc > 2 && (arg == "--help" || arg == "--version")) {
    std::cerr << "vemu: " << arg << " takes no arguments, not " << argv[2] << '\n';
  } else if (arg.starts_with('-')) {
    std::cerr << "vemu: unknown option " << arg << '\n';
  } else {
    std::cerr << "vemu: unexpected argument " << arg << '\n';
  }
  std::cerr << usage;
  return 2;
}

// The intro playing on its own thread. Stopping or destroying it waits for the thread to end.
class IntroThread {
 public:
  IntroThread() : thread_([this] { promise_.set_value(playToEnd()); }) {}
  ~IntroThread() { stop(1); }
  IntroThread(const IntroThread&) = delete;
  IntroThread& operator=(const IntroThread&) = delete;

  const Display& display() const { return intro_.display(); }

  // How the intro ended, once it has.
  std::optional<Outcome> outcome() {
    if (outcome_.wait_for(std::chrono::seconds(0)) != std::future_status::ready) return {};
    return finish();
  }

  // Makes the intro end now; returns at once when it already has.
  void stop(int status) {
    if (!thread_.joinable()) return;
    host_.requestStop(status);
    finish();
  }

 private:
  Outcome playToEnd() {
    try {
      vemu::settleLoopSpeed(host_);
      return intro_.run();
    } catch (const std::exception& e) {
      return Outcome{1, e.what()};
    }
  }

  Outcome finish() {
    if (thread_.joinable()) thread_.join();
    // An intro stopped from outside has not released its tick source.
    host_.stopTicks();
    if (!result_) result_ = outcome_.get();
    return *result_;
  }

  vemu::LiveHost host_;
  vemu::Intro intro_{host_};
  std::promise<Outcome> promise_;
  std::future<Outcome> outcome_ = promise_.get_future();
  std::optional<Outcome> result_;
  std::thread thread_;  // last: it starts once everything it uses exists
};

// Why presenting stopped before the intro ended: a signal or the window's close, with the
// status to exit with.
std::optional<int> interruption(vemu::SdlWindow& window) {
  if (const int signal = vemu::stopSignal().load()) return 128 + signal;
  if (!window.handleEvents()) return 0;
  return std::nullopt;
}

// The text screen for a while; how the user interrupted it, if they did.
std::optional<int> showTextScreen(vemu::SdlWindow& window, Clock::duration length) {
  auto frame = std::make_unique<Display::Frame>();
  frame->mode = Display::Mode::text;
  for (const auto until = Clock::now() + length; Clock::now() < until;) {
    if (const auto stop = interruption(window)) return stop;
    window.present(*frame);
  }
  return std::nullopt;
}

// The text screen for a moment after the end, then the window closes.
int lingerOnTextScreen(vemu::SdlWindow& window, int status) {
  const auto stop = showTextScreen(window, textScreenLinger);
  return stop && *stop != 0 ? *stop : status;
}

int play(vemu::SdlWindow& window) {
  if (const auto stop = showTextScreen(window, textScreenSettle)) return *stop;
  IntroThread intro;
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

int main(int argc, char** argv) {
  if (const auto status = handleArguments(argc, argv)) return *status;
  vemu::catchStopSignals();
  std::optional<vemu::SdlWindow> window;
  try {
    window.emplace();
  } catch (const vemu::WindowError& e) {
    std::cerr << "vemu: cannot open a window: " << e.what() << '\n';
    return 1;
  }
  try {
    return play(*window);
  } catch (const vemu::WindowLost& e) {
    // The intro has stopped by now: leaving play() ended its thread.
    std::cerr << "vemu: " << e.what() << '\n';
    return 1;
  }
}
