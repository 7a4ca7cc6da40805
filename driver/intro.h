#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "driver/polling_loop.h"
#include "screen/services.h"

namespace vemu {

// How a run of the intro ended.
struct Outcome {
  int status = 0;
  std::string message;  // the fatal error's message, empty at a normal end
};

// One run of the intro: the screen services plus the program's own variables. The scene
// operations are members defined one per source file under scenes/.
class Intro : public Services {
 public:
  explicit Intro(Host& host, Observer* observer = nullptr)
      : Services(host, observer), loop_(*this, observer) {}

  // Plays the intro to its end on this thread and reports how it ended.
  Outcome run();

  // The program's entry; it never returns normally, the program ends inside it.
  [[noreturn]] void runIntro();

  // The names of the start-up and the scenes, in the order they play: what observers hear at
  // each one's end (observer.h), the same in every run.
  static std::span<const std::string_view> sceneNames();

  float loopsPerSecondValue() const { return loopsPerSecond; }
  std::uint64_t loopCounterValue() const { return loopCounter; }

 protected:
  // The delay primitive: floor(limit) iterations of the polling loop, none below 1.
  void busyWait(float limit) { loop_.busyWait(limit, loopCounter); }
  // The same loop counting with a counter of the caller's own.
  void busyWait(float limit, std::uint64_t& counter) { loop_.busyWait(limit, counter); }

  // Ends the program from inside a scene: the scene in progress has ended, then the service.
  [[noreturn]] void endProgram();

  // Caption effects shared by the scenes (scenes/captions.cpp): each caption in turn goes into
  // captionText and glows up and fades.
  void showCaptions(std::span<const char* const> captions);
  void showCaption();
  void fillScreen();
  void boxWipe();

  // The scenes, in the order they play, one source file each under scenes/.
  void playOpeningTitles();
  void playProverbsAndBanner();
  void playBouncingBall();
  void playClosingBursts();
  void playComputerAndFigure();
  void playGreetings();
  void playRotatingCube();
  [[noreturn]] void playCreditsAndClosingLine();

  // The cube's drawing pass (scenes/rotating_cube.cpp).
  void drawCube();

  // The program's variables.
  float loopsPerSecond = 0;
  // Counts the calibration and the waits exactly, where a single-precision counter would stop
  // at 2^24 within a fraction of a second on a modern machine.
  std::uint64_t loopCounter = 0;
  std::string captionText;
  std::string fillText;

  // Box wipe.
  float wipeTop = 0, wipeBottom = 0, wipeLeft = 0, wipeRight = 0, wipeStep = 0;
  // Opening titles: the random character field.
  float fieldCount = 0, fieldColor = 0;
  // Proverbs and banner.
  float passCounter = 0;
  // Bouncing ball; its frame waits count with a counter of their own.
  float bounceCount = 0, ballY = 0, ballRoundness = 0;
  std::uint64_t ballFrameCounter = 0;
  // Closing bursts.
  float burstX = 0, burstY = 0, rayCount = 0, rayDX = 0, rayDY = 0, rayColor = 0;
  // Computer and stick figure.
  float jumpCount = 0;
  // Rotating cube.
  struct Corner {
    float x = 0, y = 0;
  };
  float cubeFrame = 0, cubeAngle = 0, cubeQuarterTurn = 0, cubeRadius = 0, cubeHeight = 0;
  float cubeColor = 0;
  std::array<Corner, 4> cubeCorners{};
  // Credits and closing line.
  float closingCycles = 0;

  // The scene playing now, for the observers of its end.
  std::string_view scene_;

 private:
  [[noreturn]] void calibrationHandler();
  [[noreturn]] void playScenes();
  // A scene and the member that plays it; the start-up has none, being the calibration's.
  struct Scene {
    std::string_view name;
    void (Intro::*play)();
  };
  static const Scene scenes_[];
  void sceneEnds(std::string_view scene) {
    if (observer_) observer_->sceneEnds(*this, scene);
  }
  void drawBallFrame();

  PollingLoop loop_;
};

}  // namespace vemu
