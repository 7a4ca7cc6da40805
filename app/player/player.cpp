#include "app/player/player.h"

#include <langinfo.h>

#include <chrono>
#include <clocale>
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>

#include "app/player/screenshot.h"
#include "app/program/stop_signals.h"
#include "platform/live/live_runner.h"
#include "platform/look/look.h"
#include "platform/moments/moments.h"
#include "platform/period/local_time.h"
#include "screen/display.h"
#include "screen/errors.h"

namespace vemu {

namespace {

using Clock = std::chrono::steady_clock;

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);
// How long the title and the message over the picture tell of something.
constexpr auto noticeShows = std::chrono::seconds(2);

constexpr const char* title = "VEMU";
constexpr const char* dash = " \u2013 ";

// X takes a window's title in the encoding of the locale's characters, and the title is UTF-8
// (its dash): in the C locale the title would not change. Called before any other thread runs.
void useUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

std::string speedName(double speed) {
  char text[16];
  std::snprintf(text, sizeof text, "%gx", speed);
  return text;
}

// The keys' effect on one run: pausing, stepping and seeking the intro, its speed and loop,
// screenshots of what the window shows, and the title and the messages that tell of them.
class Controls {
 public:
  Controls(SdlWindow& window, const PlayOptions& options, TimeOfDay timeOfDay)
      : window_(window),
        screenshotFolder_(options.screenshotFolder),
        loop_(options.loop),
        moments_(options.moments.value_or(Moments(timeOfDay))) {
    useUtf8Characters();
  }

  // The intro to control, none once it has ended for good.
  void control(LiveRunner* intro) {
    intro_ = intro;
    showTitle();
  }
  bool loops() const { return loop_; }

  // Handles the window's events; the status to stop with when the user has asked to quit or
  // a stop signal has come.
  std::optional<int> handle() {
    if (const int signal = stopSignal().load()) return 128 + signal;
    for (const Request request : window_.handleEvents()) {
      if (request == Request::quit) return 0;
      if (request == Request::screenshot || request == Request::shownScreenshot) {
        saveShown(request == Request::shownScreenshot);
      } else if (request == Request::look) {
        window_.setLook(window_.look() == Look::crt ? Look::sharp : Look::crt);
        notify(std::string("look: ") + std::string(lookName(window_.look())));
      } else if (request == Request::loop) {
        loop_ = !loop_;
        tell(loop_ ? "loop on" : "loop off");
      } else if (intro_) {
        playerRequest(request);
      }
    }
    showTitle();
    window_.setMessage(Clock::now() < messageUntil_ ? message_ : "");
    return std::nullopt;
  }

 private:
  void playerRequest(Request request) {
    switch (request) {
      case Request::pause:
        intro_->setPaused(!intro_->paused());
        // Playing on clears the picture at once.
        if (intro_->paused()) {
          tell("paused");
        } else {
          messageUntil_ = Clock::now();
        }
        break;
      case Request::step:
        if (intro_->paused()) seekTo(moments_.byRefreshes(intro_->position(), 1), false);
        break;
      case Request::stepBack:
        if (intro_->paused()) seekTo(moments_.byRefreshes(intro_->position(), -1), false);
        break;
      case Request::secondBack:
      case Request::secondOn:
      case Request::tenSecondsBack:
      case Request::tenSecondsOn:
        seekBy(request);
        break;
      case Request::previousScene:
      case Request::nextScene:
        seekScene(request == Request::nextScene);
        break;
      case Request::start:
        seekTo(0, true);
        break;
      case Request::slower:
      case Request::faster:
        changeSpeed(request == Request::faster);
        break;
      default:
        break;
    }
  }

  void seekTo(std::int64_t to, bool tellIt) {
    to = moments_.within(to);
    intro_->seek(to);
    if (tellIt) tell(moments_.describe(to));
  }

  void seekBy(Request request) {
    const bool back = request == Request::secondBack || request == Request::tenSecondsBack;
    const bool ten = request == Request::tenSecondsBack || request == Request::tenSecondsOn;
    const std::int64_t by = (ten ? 10 : 1) * displayRefreshHz * (back ? -1 : 1);
    seekTo(moments_.byRefreshes(intro_->position(), by), true);
  }

  void seekScene(bool next) {
    if (const auto to = moments_.sceneStart(intro_->position(), next)) seekTo(*to, true);
  }

  void changeSpeed(bool faster) {
    const double speed = nextSpeed(intro_->speed(), faster);
    intro_->setSpeed(speed);
    tell("speed " + speedName(speed));
  }

  // F12 saves the picture's exact pixels, Shift+F12 what the window shows.
  void saveShown(bool asShown) {
    try {
      if (asShown) {
        const ShownImage image = window_.shownImage(window_.picture());
        notify("saved " + saveShownScreenshot(image.size, image.rgb, screenshotFolder_));
      } else {
        notify("saved " + saveScreenshot(window_.picture(), screenshotFolder_));
      }
    } catch (const ScreenshotError& e) {
      notify(e.what());
      std::cerr << "vemu: " << e.what() << '\n';
    }
  }

  // The title and the message over the picture both tell of it for a while.
  void notify(const std::string& notice) {
    notice_ = notice;
    noticeUntil_ = Clock::now() + noticeShows;
    tell(notice_);
  }

  // A message over the picture for a while.
  void tell(const std::string& message) {
    message_ = message;
    messageUntil_ = Clock::now() + noticeShows;
  }

  void showTitle() {
    std::string text = title;
    if (intro_ && intro_->paused()) text += dash + std::string("paused");
    if (!notice_.empty() && Clock::now() < noticeUntil_) text += dash + notice_;
    if (text == shownTitle_) return;
    window_.setTitle(text);
    shownTitle_ = text;
  }

  SdlWindow& window_;
  const std::string screenshotFolder_;
  LiveRunner* intro_ = nullptr;
  bool loop_;
  Moments moments_;
  std::string notice_;
  Clock::time_point noticeUntil_;
  std::string message_;
  Clock::time_point messageUntil_;
  std::string shownTitle_ = title;
};

// Shows what the intro shows now, or, while it seeks, what showed before.
void present(SdlWindow& window, LiveRunner& intro) {
  if (const Display* display = intro.display()) {
    window.present(*display);
  } else {
    window.presentShown();
  }
}

// The text screen that every end of the intro puts back on its display, for a moment, then the
// window closes; the user may still quit or take a screenshot.
int lingerOnTextScreen(SdlWindow& window, Controls& controls, LiveRunner& intro, int status) {
  controls.control(nullptr);
  for (const auto until = Clock::now() + textScreenLinger; Clock::now() < until;) {
    if (const auto stop = controls.handle()) return *stop != 0 ? *stop : status;
    present(window, intro);
  }
  return status;
}

// Until the intro ends or is stopped; a window lost meanwhile ends it too, leaving this.
int playUntilEnd(SdlWindow& window, const PlayOptions& options) {
  // Read once, so that every seek back plays the same run and the scenes are that run's.
  LiveHostOptions host = options.host;
  if (!host.timeOfDay) host.timeOfDay = localTimeOfDay();
  Controls controls(window, options, *host.timeOfDay);
  LiveRunner intro(host);
  controls.control(&intro);
  for (;;) {
    if (const auto stop = controls.handle()) {
      intro.stop(*stop);
      return *stop;
    }
    if (const auto outcome = intro.outcome()) {
      if (!outcome->message.empty()) std::cerr << outcome->message << '\n';
      if (outcome->status != 0 || !controls.loops()) {
        return lingerOnTextScreen(window, controls, intro, outcome->status);
      }
      intro.seek(0);
    }
    present(window, intro);
  }
}

}  // namespace

int playInWindow(SdlWindow& window, const PlayOptions& options) {
  int status = 0;
  try {
    status = playUntilEnd(window, options);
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
