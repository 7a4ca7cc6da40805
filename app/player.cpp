#include "app/player.h"

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "app/screenshot.h"
#include "app/stop_signals.h"
#include "platform/live/live_runner.h"
#include "screen/display.h"
#include "screen/errors.h"

namespace vemu {

namespace {

using Clock = std::chrono::steady_clock;

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);
// How long the title tells what became of a screenshot.
constexpr auto noticeShows = std::chrono::seconds(2);
// One display refresh of period time, what a step runs while paused.
constexpr std::int64_t refreshNanoseconds = 1'000'000'000 / 60;

constexpr const char* title = "VEMU";
constexpr const char* dash = " \u2013 ";

// X takes a window's title in the encoding of the locale's characters, and the title is UTF-8
// (its dash): in the C locale the title would not change. Called before any other thread runs.
void useUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The keys' effect on one run: pausing and stepping the intro (while it plays), screenshots
// of what the window shows, and the title that tells of them.
class Controls {
 public:
  explicit Controls(SdlWindow& window) : window_(window) { useUtf8Characters(); }

  // The intro to pause and step, none once it has ended.
  void control(LiveRunner* host) {
    host_ = host;
    showTitle();
  }

  // Handles the window's events with `frame` on screen; the status to stop with when the
  // user has asked to quit or a stop signal has come.
  std::optional<int> handle(const Display::Frame& frame) {
    if (const int signal = stopSignal().load()) return 128 + signal;
    for (const Request request : window_.handleEvents()) {
      switch (request) {
        case Request::quit:
          return 0;
        case Request::pause:
          if (host_) host_->setPaused(!host_->paused());
          break;
        case Request::step:
          if (host_) host_->step(refreshNanoseconds);
          break;
        case Request::screenshot:
          saveShown(frame);
          break;
      }
    }
    showTitle();
    return std::nullopt;
  }

 private:
  void saveShown(const Display::Frame& frame) {
    auto picture = std::make_unique<Picture>();
    window_.shownPicture(frame, *picture);
    try {
      notice_ = "saved " + saveScreenshot(*picture);
    } catch (const ScreenshotError& e) {
      notice_ = e.what();
      std::cerr << "vemu: " << e.what() << '\n';
    }
    noticeUntil_ = Clock::now() + noticeShows;
  }

  void showTitle() {
    std::string text = title;
    if (host_ && host_->paused()) text += dash + std::string("paused");
    if (!notice_.empty() && Clock::now() < noticeUntil_) text += dash + notice_;
    if (text == shownTitle_) return;
    window_.setTitle(text);
    shownTitle_ = text;
  }

  SdlWindow& window_;
  LiveRunner* host_ = nullptr;
  std::string notice_;
  Clock::time_point noticeUntil_;
  std::string shownTitle_ = title;
};

// The text screen for a moment after the end, then the window closes; the user may still
// quit or take a screenshot.
int lingerOnTextScreen(SdlWindow& window, Controls& controls, int status) {
  controls.control(nullptr);
  auto frame = std::make_unique<Display::Frame>();
  frame->mode = Display::Mode::text;
  for (const auto until = Clock::now() + textScreenLinger; Clock::now() < until;) {
    if (const auto stop = controls.handle(*frame)) return *stop != 0 ? *stop : status;
    window.present(*frame);
  }
  return status;
}

// Until the intro ends or is stopped; a window lost meanwhile ends it too, leaving this.
int playUntilEnd(SdlWindow& window, const LiveHostOptions& options) {
  Controls controls(window);
  LiveRunner intro(options);
  controls.control(&intro);
  auto frame = std::make_unique<Display::Frame>();
  for (;;) {
    if (const auto stop = controls.handle(*frame)) {
      intro.stop(*stop);
      return *stop;
    }
    if (const auto outcome = intro.outcome()) {
      if (!outcome->message.empty()) std::cerr << outcome->message << '\n';
      return lingerOnTextScreen(window, controls, outcome->status);
    }
    intro.snapshot(*frame);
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
