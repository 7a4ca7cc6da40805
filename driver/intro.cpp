#include "driver/intro.h"

#include <limits>

#include "screen/errors.h"

namespace vemu {

namespace {
constexpr const char* equipmentNotice = " ** EGUIBMENT USED: 286 10 MHZ - EGA **";
// Beyond any count a machine can reach: the calibration loop ends only through the timer event.
constexpr std::uint64_t calibrationBound = std::numeric_limits<std::uint64_t>::max();
}  // namespace

Outcome Intro::run() {
  try {
    runIntro();
  } catch (const ProgramEnd& end) {
    shutDown();  // already done when the intro ended itself; not when the host stopped it
    return Outcome{end.status, {}};
  } catch (const FatalError& error) {
    shutDown();
    return Outcome{failureStatus, error.what()};
  }
}

void Intro::runIntro() {
  clearScreen();
  startTickSource();
  enableTimerEvent();
  armTimerEvent(1, [this] { calibrationHandler(); });
  loop_.countPolls(loopCounter, calibrationBound);
  // The timer event always ends the calibration loop first.
  failIllegalFunctionCall();
}

void Intro::calibrationHandler() {
  loopsPerSecond = static_cast<float>(loopCounter);
  reseedRandom(static_cast<double>(secondsSinceMidnight()));
  setScreenMode(ScreenState::graphicsMode, 0, 0);
  printLine(equipmentNotice);
  busyWait(loopsPerSecond * 5);
  clearScreen();
  sceneEnds(scenes_[0].name);
  playScenes();
}

// The last scene ends the program itself, through endProgram.
const Intro::Scene Intro::scenes_[] = {
    {"start-up", nullptr},
    {"opening-titles", &Intro::playOpeningTitles},
    {"proverbs-and-banner", &Intro::playProverbsAndBanner},
    {"bouncing-ball", &Intro::playBouncingBall},
    {"closing-bursts", &Intro::playClosingBursts},
    {"computer-and-figure", &Intro::playComputerAndFigure},
    {"greetings", &Intro::playGreetings},
    {"rotating-cube", &Intro::playRotatingCube},
    {"credits-and-closing-line", &Intro::playCreditsAndClosingLine},
};

std::span<const std::string_view> Intro::sceneNames() {
  static const auto names = [] {
    std::array<std::string_view, std::size(scenes_)> all;
    for (std::size_t i = 0; i < all.size(); ++i) all[i] = scenes_[i].name;
    return all;
  }();
  return names;
}

void Intro::playScenes() {
  for (const Scene& scene : std::span(scenes_).subspan(1)) {
    scene_ = scene.name;
    (this->*scene.play)();
    sceneEnds(scene.name);
  }
  failIllegalFunctionCall();
}

void Intro::endProgram() {
  sceneEnds(scene_);
  Services::endProgram();
}

}  // namespace vemu
