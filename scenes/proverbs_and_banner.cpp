// Four proverb captions, then a ladder climbing past a flashing word, then a scroll-out.
#include "driver/intro.h"

namespace vemu {

namespace {

constexpr const char* proverbCaptions[] = {"    TUKEVAT", "    TIKKAAT", "   PARANTAVAT",
                                           " TURVALLISUUTTA"};

// 219 is the full block.
constexpr const char* railRow = " \xDB\xDB          \xDB\xDB";
constexpr const char* rungRow = " \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";
constexpr const char* bannerWord = "rEaLtImE";
constexpr const char* bannerBlank = "        ";
constexpr int ladderColor = 6;

// One pass of the ladder: four rails and a rung, the word flashing in a new colour each row.
struct LadderStep {
  const char* row;
  int wordColor;
};
constexpr LadderStep ladderPass[] = {
    {railRow, 8}, {railRow, 9}, {rungRow, 10}, {railRow, 12}, {railRow, 13}};

}  // namespace

void Intro::playProverbsAndBanner() {
  clearScreen();
  showCaptions(proverbCaptions);

  passCounter = 1;
  setTextColor(ladderColor);
  moveCursor(24, 1);
  do {
    passCounter = passCounter + 1;
    for (const LadderStep& step : ladderPass) {
      printLine(step.row);
      setTextColor(step.wordColor);
      moveCursor(12, 27);
      printLine(bannerWord);
      busyWait(loopsPerSecond / 80);
      moveCursor(12, 27);
      printText(bannerBlank);
      setTextColor(ladderColor);
      moveCursor(24, 1);
    }
  } while (passCounter < 20);

  passCounter = 1;
  do {
    passCounter = passCounter + 1;
    printLine("");
    busyWait(loopsPerSecond / 80);
  } while (passCounter < 25);
}

}  // namespace vemu
