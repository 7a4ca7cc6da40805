// A computer of box characters with a stick figure jumping on it, played as a two-page
// flip-book, until the computer breaks into rubble.
#include "driver/intro.h"

namespace vemu {

namespace {

// Box pieces: 218 and 191 the top corners, 192 and 217 the bottom ones, 196 and 179 the lines.
constexpr const char* computerRows[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF",
    "\xB3 Pentium MMX \xB3",
    "\xB3 \xB3 \xB3       o \xB3",
    "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9",
};
// 171 is the one-half sign.
constexpr const char* rubbleRows[] = {
    "!!*6*&%%/&##/(%",
    "**22!&%%#**##%%",
    "*\xAB\xAB#%#%#%//(#*%",
    "%)%(!#)=##)!)%=",
};
constexpr int computerTopRow = 20;
constexpr int computerColumn = 14;

constexpr const char* landingStrokes = "bm160,96d40g20e20f20h20u30l20r40";
constexpr const char* airborneStrokes = "bm160,86d40l20r20r20l20u30h20f20e20";
constexpr float headRadius = 10;

}  // namespace

void Intro::playComputerAndFigure() {
  const auto printRows = [this](const char* const(&rows)[4]) {
    for (int i = 0; i < 4; ++i) {
      moveCursor(computerTopRow + i, computerColumn);
      printLine(rows[i]);
    }
  };

  jumpCount = 0;

  // The landing picture on page 1, unseen.
  setScreenMode(std::nullopt, 1, 0);
  moveCursor(19, 17);
  printLine("\\");
  moveCursor(19, 25);
  printLine("/");
  printRows(computerRows);
  drawStrokes(landingStrokes);
  drawEllipse(160, 88, headRadius);

  // The jump picture on page 2, unseen.
  setScreenMode(std::nullopt, 2, 0);
  printRows(computerRows);
  drawStrokes(airborneStrokes);
  drawEllipse(160, 78, headRadius);

  // The flip-book: landing, jump, landing, ... ending on the tenth landing.
  for (;;) {
    setScreenMode(std::nullopt, 0, 1);
    busyWait(loopsPerSecond / 4);
    jumpCount = jumpCount + 1;
    if (jumpCount == 10) break;
    setScreenMode(std::nullopt, 0, 2);
    busyWait(loopsPerSecond / 4);
  }

  // The computer breaks under the figure.
  setScreenMode(std::nullopt, 1, 1);
  moveCursor(19, 17);
  printText(" ");
  moveCursor(19, 25);
  printText(" ");
  printRows(rubbleRows);
  busyWait(loopsPerSecond);
}

}  // namespace vemu
