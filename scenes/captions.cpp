// The caption glow, the wallpaper fill and the box wipe that the scenes share.
#include "driver/intro.h"

namespace vemu {

namespace {

// Dark grey up through the blues to light cyan and back; the brightest step is held longest.
struct RampStep {
  int color;
  float divisor;
};
constexpr RampStep captionRamp[] = {{8, 18}, {1, 18}, {9, 18}, {3, 18}, {11, 2},
                                    {3, 18}, {9, 18}, {1, 18}, {8, 18}};

}  // namespace

void Intro::showCaptions(std::span<const char* const> captions) {
  for (const char* caption : captions) {
    captionText = caption;
    showCaption();
  }
}

void Intro::showCaption() {
  for (const RampStep& step : captionRamp) {
    moveCursor(10, 12);
    setTextColor(step.color);
    printText(captionText);
    busyWait(loopsPerSecond / step.divisor);
  }
  clearScreen();
}

void Intro::fillScreen() {
  loopCounter = 0;
  while (loopCounter != 960) {
    loopCounter = loopCounter + 1;
    printText(fillText);
  }
}

void Intro::boxWipe() {
  setTextColor(0);
  wipeTop = 0;
  wipeBottom = 200;
  wipeLeft = 0;
  wipeRight = 320;
  wipeStep = 1;
  for (;;) {
    drawLine(1.0f, wipeTop, 320.0f, wipeTop);
    drawLine(1.0f, wipeBottom, 320.0f, wipeBottom);
    drawLine(wipeLeft, 1.0f, wipeLeft, 200.0f);
    drawLine(wipeRight, 1.0f, wipeRight, 200.0f);
    wipeStep = wipeStep + 1;
    if (wipeStep == 160) return;
    wipeTop = wipeTop + 1;
    wipeLeft = wipeLeft + 1;
    wipeBottom = wipeBottom - 1;
    wipeRight = wipeRight - 1;
  }
}

}  // namespace vemu
