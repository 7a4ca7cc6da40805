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
#include "platform/period/local_time.h"
#include "platform/player/commands.h"
#include "platform/player/playback.h"
#include "screen/errors.h"

namespace vemu {

namespace {

using Clock = std::chrono::steady_clock;

// How long the text screen stays up after the intro's end before the window closes.
constexpr auto textScreenLinger = std::chrono::milliseconds(250);

constexpr const char* title = "VEMU";
constexpr const char* dash = " \u2013 ";

// X takes a window's title in the encoding of the locale's characters, and the title is UTF-8
// (its dash): in the C locale the title would not change. Called before any other thread runs.
void useUtf8Characters() {
  if (std::setlocale(LC_CTYPE, "") && std::string_view(nl_langinfo(CODESET)) == "UTF-8") return;
  std::setlocale(LC_CTYPE, "C.UTF-8");
}

// The help over the picture: the table's keys, one command a line.
const std::string& helpText() {
  static const std::string text = [] {
    std::string lines = "Keys (any key closes this)";
    for (const std::string& line : helpLines()) lines += "\n" + line;
    return lines;
  }();
  return text;
}

// The window as the player's front end: its events as commands to the playback, what only the
// window does (fullscreen, screenshots, quitting), and the title and the overlays that tell of
// the play.
class Controls : public FrontEnd {
 public:
  Controls(SdlWindow& window, const PlayOptions& options, TimeOfDay timeOfDay)
      : window_(window),
        screenshotFolder_(options.screenshotFolder),
        playback_(options.moments.value_or(Moments(timeOfDay))) {
    useUtf8Characters();
    playback_.serve(this);
    playback_.setLoop(options.loop);
    playback_.setLook(window.look());
  }

  // The intro to control, none once it has ended for good.
  void control(LiveRunner* intro) {
    playback_.control(intro);
    intro_ = intro;
    showTitle();
  }
  bool loops() const { return playback_.loops(); }

  // Handles the window's events; the status to stop with when the user has asked to quit or
  // a stop signal has come.
  std::optional<int> handle() {
    if (const int signal = stopSignal().load()) return 128 + signal;
    for (const WindowInput input : window_.handleEvents()) {
      if (input.key) {
        playback_.pressed(input.command);
      } else {
        input.command->act(playback_);
      }
      if (quit_) return 0;
    }
    show();
    return std::nullopt;
  }

  void toggleFullscreen() override { window_.toggleFullscreen(); }
  void quit() override { quit_ = true; }

  // F12 saves the picture's exact pixels, Shift+F12 what the window shows.
  void saveScreenshot(bool asShown) override {
    try {
      if (asShown) {
        const ShownImage image = window_.shownImage(window_.picture());
        tellInTitleToo("saved " + saveShownScreenshot(image.size, image.rgb, screenshotFolder_));
      } else {
        tellInTitleToo("saved " + vemu::saveScreenshot(window_.picture(), screenshotFolder_));
      }
    } catch (const ScreenshotError& e) {
      tellInTitleToo(e.what());
      std::cerr << "vemu: " << e.what() << '\n';
    }
  }

 private:
  void show() {
    if (playback_.look() != window_.look()) {
      window_.setLook(playback_.look());
      tellInTitleToo("look: " + std::string(lookName(window_.look())));
    }
    window_.setMessage(playback_.message());
    window_.setMark(playback_.mark());
    window_.setHelp(playback_.helpShown() ? helpText() : std::string());
    showTitle();
  }

  // Tells over the picture, as the playback does, and in the title too, for the same while.
  void tellInTitleToo(const std::string& message) {
    titleMessage_ = message;
    titleMessageUntil_ = Clock::now() + std::chrono::nanoseconds(Playback::messageShows);
    playback_.tell(titleMessage_);
  }

  void showTitle() {
    std::string text = title;
    if (intro_ && intro_->paused()) text += dash + std::string("paused");
    if (!titleMessage_.empty() && Clock::now() < titleMessageUntil_) text += dash + titleMessage_;
    if (text == shownTitle_) return;
    window_.setTitle(text);
    shownTitle_ = text;
  }

  SdlWindow& window_;
  const std::string screenshotFolder_;
  Playback playback_;
  LiveRunner* intro_ = nullptr;
  bool quit_ = false;
  std::string titleMessage_;
  Clock::time_point titleMessageUntil_;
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
