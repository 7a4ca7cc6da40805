/*
 * Reads the host's clock as seconds, and ends the program by shutting down first and then throwing
 * ProgramEnd.
 */
#include "screen/services.h"

#include "screen/errors.h"

namespace vemu {

float Services::secondsSinceMidnight() {
  const TimeOfDay t = host_.timeOfDay();
  const double hundredths =
      ((double(t.hours) * 60 + t.minutes) * 60 + t.seconds) * 100 + t.hundredths;
  return static_cast<float>(hundredths / 100);
}

void Services::endProgram() {
  if (observer_) observer_->programEnds(*this);
  shutDown();
  throw ProgramEnd{0};
}

void Services::shutDown() {
  // Goes first, so that ticks still arriving are ignored.
  timer_.disable();
  showTextScreen();
  host_.stopTicks();
}

}  // namespace vemu
