// The maker's captions, the wallpaper of zeros, the title drawn in strokes, the box wipe and the
// random character field.
#include "driver/intro.h"

namespace vemu {

namespace {

constexpr const char* openingCaptions[] = {"MOLTI PRODUSTIONS", "PROUDLY  PRESENTS", "    AN INTRO",
                                           "     CALLED"};

// Each glyph is struck twice, the second time one pixel further left, for two-pixel strokes.
struct TitleGlyph {
  const char* firstStrike;
  const char* secondStrike;
  float waitDivisor;  // the pause after the glyph, as a fraction of a second
};
constexpr TitleGlyph titleGlyphs[] = {
    {"c9bl131bu58d75f25e25u75bd100", "bl51bu100d75f25e25u75bd100", 5},               // V
    {"c10br20u50r50bl50bd25r40bl40bd25r50", "bl51u50r50bl50bd25r40bl40bd25r50", 5},  // E
    {"c11br20u50f25e25d50bu50", "bd50bl51u50f25e25d50bu50", 5},                      // M
    {"c12br20bu25d75r25u75bd75", "bl26bu75d75r25u75bd75", 5},                        // U
    {"c13br25u15bu10u75", "c13l1d75bd10d15", 1},                                     // !
};

}  // namespace

void Intro::playOpeningTitles() {
  showCaptions(openingCaptions);

  fillText = "0";
  fillScreen();

  for (const TitleGlyph& glyph : titleGlyphs) {
    drawStrokes(glyph.firstStrike);
    drawStrokes(glyph.secondStrike);
    busyWait(loopsPerSecond / glyph.waitDivisor);
  }

  moveCursor(1, 1);
  fillScreen();
  boxWipe();

  moveCursor(1, 1);
  fieldCount = 1;
  do {
    fieldCount = fieldCount + 1;
    loopCounter = static_cast<std::uint64_t>(floorValue(double(randomFraction()) * 120) + 90);
    fieldColor = static_cast<float>(floorValue(double(randomFraction()) * 15) + 1);
    setTextColor(roundToInteger(fieldColor));
    printText(charFromCode(static_cast<int>(loopCounter)));
  } while (fieldCount != 960);
}

}  // namespace vemu
