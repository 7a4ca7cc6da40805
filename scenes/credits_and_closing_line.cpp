// Nine credit captions, then the closing line cycled over pages 1 to 7; the program ends here.
#include "driver/intro.h"

namespace vemu {

namespace {

constexpr const char* creditCaptions[] = {
    "    SREDITS", "     * * *",  "   EVERYTHING", "       BY",    "     MOLTI",
    "    EXXSEPT", "   3-D SUBE", "   BY DoRFIN",  "   IN 2 MINS",
};

// Frame k goes on page k; the highlight runs along the line from left to right.
constexpr const char* closingFrames[] = {
    "7  h  e     e  n  d", "t  H  e     e  n  d", "t  h  3     e  n  d", "t  h  e     e  n  d",
    "t  h  e     3  n  d", "t  h  e     e  N  d", "t  h  e     e  n  D",
};
constexpr int framePages = 7;
constexpr int builtInView = 4;  // the page shown while the others are built

}  // namespace

void Intro::playCreditsAndClosingLine() {
  showCaptions(creditCaptions);

  for (int page = 1; page <= framePages; ++page) {
    setScreenMode(std::nullopt, page, builtInView);
    if (page == 1) {
      setTextColor(15, 0);
    } else {
      setTextColor(15);
    }
    clearScreen();
    moveCursor(12, 10);
    printLine(closingFrames[page - 1]);
  }

  closingCycles = 0;
  for (;;) {
    for (int page = 1; page <= framePages; ++page) {
      setScreenMode(std::nullopt, 0, page);
      busyWait(loopsPerSecond / 10);
    }
    closingCycles = closingCycles + 1;
    if (closingCycles == 10) endProgram();
  }
}

}  // namespace vemu
