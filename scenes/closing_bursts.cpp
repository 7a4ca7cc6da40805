// Three closing captions, then three bursts of random rays from three centres.
#include "driver/intro.h"

namespace vemu {

namespace {
constexpr const char* closingCaptions[] = {"      THAT", "      WAS", "      SOOL!"};
}  // namespace

void Intro::playClosingBursts() {
  clearScreen();
  showCaptions(closingCaptions);

  burstX = 160;
  burstY = 100;
  rayCount = 1;
  for (;;) {
    // A fraction of 0.25 gives 180 - 360 = -180, so rays can point to either side of the centre.
    rayDX = static_cast<float>(floorValue(double(randomFraction()) * 720) - 360);
    rayDY = static_cast<float>(floorValue(double(randomFraction()) * 720) - 360);
    rayColor = static_cast<float>(floorValue(double(randomFraction()) * 3) + 9);
    // Set before the line is drawn, as drawLine is passed no colour.
    setTextColor(roundToInteger(rayColor));
    drawLine(burstX, burstY, static_cast<float>(double(burstX) + rayDX),
             static_cast<float>(double(burstY) + rayDY));
    rayCount = rayCount + 1;
    // The count starts at 1 and rises after each ray, so this centre gets 249 rays and the later
    // two 250 each.
    if (rayCount == 250) {
      burstX = 100;
      burstY = 50;
    }
    if (rayCount == 500) {
      burstX = 240;
      burstY = 50;
    }
    if (rayCount == 750) return;
  }
}

}  // namespace vemu
