#include "app/player/player.h"

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <iostream>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/player/screenshot.h"
#include "app/program/stop_signals.h"
#include "platform/live/live_runner.h"
#include "platform/look/look.h"
#include "screen/display.h"
#include "screen/errors.h"

namespace vemu {

namespace {

using Clock = std::chrono::steady_clock;

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);
// How long the title tells what became of a screenshot, or which look the window took.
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
  Controls(SdlWindow& window, std::string screenshotFolder)
      : window_(window), screenshotFolder_(std::move(screenshotFolder)) {
    useUtf8Characters();
  }

  // The intro to pause and step, none once it has ended.
  void control(LiveHost* host) {
    host_ = host;
    showTitle();
  }

  // Handles the window's events; the status to stop with when the user has asked to quit or
  // a stop signal has come.
  std::optional<int> handle() {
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
          saveShown(false);
          break;
        case Request::shownScreenshot:
          saveShown(true);
          break;
        case Request::look:
          window_.setLook(window_.look() == Look::crt ? Look::sharp : Look::crt);
          tell(std::string("look: ") + std::string(lookName(window_.look())));
          break;
      }
    }
    showTitle();
    return std::nullopt;
  }

 private:
  // F12 saves the picture's exact pixels, Shift+F12 what the window shows.
  void saveShown(bool asShown) {
    try {
      if (asShown) {
        const ShownImage image = window_.shownImage(window_.picture());
        tell("saved " + saveShownScreenshot(image.size, image.rgb, screenshotFolder_));
      } else {
        tell("saved " + saveScreenshot(window_.picture(), screenshotFolder_));
      }
    } catch (const ScreenshotError& e) {
      tell(e.what());
      std::cerr << "vemu: " << e.what() << '\n';
    }
  }

  void tell(const std::string& notice) {
    notice_ = notice;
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
  const std::string screenshotFolder_;
  LiveHost* host_ = nullptr;
  std::string notice_;
  Clock::time_point noticeUntil_;
  std::string shownTitle_ = title;
};

// The text screen that every end of the intro puts back on `display`, for a moment, then the
// window closes; the user may still quit or take a screenshot.
int lingerOnTextScreen(SdlWindow& window, Controls& controls, const Display& display, int status) {
  controls.control(nullptr);
  for (const auto until = Clock::now() + textScreenLinger; Clock::now() < until;) {
    if (const auto stop = controls.handle()) return *stop != 0 ? *stop : status;
    window.present(display);
  }
  return status;
}

// Until the intro ends or is stopped; a window lost meanwhile ends it too, leaving this.
int playUntilEnd(SdlWindow& window, const LiveHostOptions& options,
                 const std::string& screenshotFolder) {
  Controls controls(window, screenshotFolder);
  LiveHost host(options);
  LiveRunner intro(host);
  controls.control(&host);
  for (;;) {
    if (const auto stop = controls.handle()) {
      intro.stop(*stop);
      return *stop;
    }
    if (const auto outcome = intro.outcome()) {
      if (!outcome->message.empty()) std::cerr << outcome->message << '\n';
      return lingerOnTextScreen(window, controls, intro.display(), outcome->status);
    }
    window.present(intro.display());
  }
}

}  // namespace

int playInWindow(SdlWindow& window, const LiveHostOptions& options,
                 const std::string& screenshotFolder) {
  int status = 0;
  try {
    status = playUntilEnd(window, options, screenshotFolder);
  } catch (const WindowLost& e) {
    // The intro has stopped by now: leaving playUntilEnd ended its thread.
    std::cerr << "vemu: " << e.what() << '\n';
    status = failureStatus;
  }
  // Only closing the window is left.
  stopAtOnceOnSignal();
  return status;
}

}  // namespace vemu
