// Three joke captions, then a ball that falls onto a floor line, squashes, springs back and
// rises again, twice.
#include "driver/intro.h"

namespace vemu {

namespace {

constexpr const char* jokeCaptions[] = {"      GLOPP", "      TRUNO", "      RULEZ"};
constexpr float ballX = 160;
constexpr float ballRadius = 30;
constexpr int ballColor = 7;

}  // namespace

void Intro::playBouncingBall() {
  bounceCount = 0;
  showCaptions(jokeCaptions);
  // In the colour the last caption left.
  drawLine(20, 181, 300, 181);
  ballY = 40;
  ballRoundness = 10;

  for (;;) {
    // Falling, then squashing against the floor.
    for (;;) {
      if (bounceCount == 2) return;
      if (ballY < 150 && ballRoundness == 10) ballY = ballY + 1;
      if (ballY > 149 && ballRoundness > 1) {
        ballRoundness = ballRoundness - 1;
        ballY = ballY + 3;
      }
      if (ballRoundness == 1) break;
      drawBallFrame();
    }
    // Unsquashing, then rising back to the top.
    for (;;) {
      if (ballY > 40 && ballRoundness == 10) ballY = ballY - 1;
      if (ballY > 149 && ballRoundness < 10) {
        ballRoundness = ballRoundness + 1;
        ballY = ballY - 3;
      }
      if (ballY == 40) {
        bounceCount = bounceCount + 1;
        break;
      }
      drawBallFrame();
    }
  }
}

// Draws the ball, holds it (longer near the top of its path) and erases it.
void Intro::drawBallFrame() {
  const float aspect = ballRoundness / 10;
  drawEllipse(ballX, ballY, ballRadius, ballColor, aspect);
  busyWait(loopsPerSecond / 150, ballFrameCounter);
  if (ballY < 65) busyWait(loopsPerSecond / 140, ballFrameCounter);
  if (ballY < 60) busyWait(loopsPerSecond / 120, ballFrameCounter);
  drawEllipse(ballX, ballY, ballRadius, 0, aspect);
}

}  // namespace vemu
