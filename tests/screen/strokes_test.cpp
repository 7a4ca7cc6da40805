/*
 * Checks Screen::drawStrokes, which reads a string of drawing commands and moves a pen, drawing as
 * it goes. The tests compare the final pen, the lit pixels and the pen colour with worked-out
 * values, or with the pixels that drawLine gives for the same segments. Pen position, scale and
 * colour carry over from one string to the next, so many tests begin with clearScreen, which puts
 * the pen at (160, 100), ends any scaling and makes the text colour the pen colour. Malformed
 * strings and positions out of range must throw a FatalError of the expected kind.
 */
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "screen/errors.h"
#include "screen/screen.h"
#include "support/drawing.h"
#include "support/page_pixels.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

using test::Extent;
using test::Pixel;
using test::PixelSet;

class StrokesTest : public test::GraphicsPageTest {
 protected:
  // The pixels that drawLine sets for the same segments, on a page of its own.
  PixelSet linePixels(const std::vector<std::pair<Pixel, Pixel>>& segments) {
    // A separate host and screen keep these lines off the page under test. The host is declared
    // first so that it outlives the screen built with its address.
    test::RecordingHost otherHost;
    Screen other{otherHost, &otherHost};
    other.setScreenMode(ScreenState::graphicsMode, 0, 0);
    for (const auto& [a, b] : segments) other.drawLine(a.x, a.y, b.x, b.y, 15);
    return test::litPixels(other.display().page(0));
  }
};

// One title character drawn in two passes, the second one pixel to the left of the first. Both
// strings move relative to wherever the pen was left, so the expected pen positions are also the
// starting points of the strings that follow. The extent lists the leftmost and rightmost column,
// then the top and bottom row.
struct Glyph {
  const char* name;
  int color;
  const char* first;
  const char* second;
  Pixel penAfterFirst;
  Pixel penAfterSecond;
  Extent extent;
};

// The V starts from (160, 100): bl131bu58 leads to (29, 42), d75f25 to (54, 142), e25u75 to (79,
// 42) and bd100 to (79, 142). From there bl51 sets the second pass off at x = 28. The order of the
// entries matters, as each character begins at the pen left by the one before.
const Glyph title[] = {
    {"V",
     9,
     "c9bl131bu58d75f25e25u75bd100",
     "bl51bu100d75f25e25u75bd100",
     {79, 142},
     {78, 142},
     {28, 79, 42, 142}},
    {"E",
     10,
     "c10br20u50r50bl50bd25r40bl40bd25r50",
     "bl51u50r50bl50bd25r40bl40bd25r50",
     {148, 142},
     {147, 142},
     {97, 148, 92, 142}},
    {"M",
     11,
     "c11br20u50f25e25d50bu50",
     "bd50bl51u50f25e25d50bu50",
     {217, 92},
     {216, 92},
     {166, 217, 92, 142}},
    {"U",
     12,
     "c12br20bu25d75r25u75bd75",
     "bl26bu75d75r25u75bd75",
     {261, 142},
     {260, 142},
     {235, 261, 67, 142}},
    {"!", 13, "c13br25u15bu10u75", "c13l1d75bd10d15", {285, 42}, {284, 142}, {284, 285, 42, 142}},
};

TEST_F(StrokesTest, TitleGlyphsEndWhereTheNextBeginsAndCoverTheirBoxes) {
  screen.clearScreen();
  for (const Glyph& g : title) {
    screen.drawStrokes(g.first);
    EXPECT_EQ(pen(), g.penAfterFirst) << g.name;
    screen.drawStrokes(g.second);
    EXPECT_EQ(pen(), g.penAfterSecond) << g.name;
    EXPECT_EQ(screen.state().penColor, g.color) << g.name;
  }
  // The extents are read once the whole title is on the page, each by its own colour, so a
  // character painting over the edge of another would show up here.
  for (const Glyph& g : title) EXPECT_EQ(test::extentOf(lit(g.color)), g.extent) << g.name;
  // The second strike doubles every upright stroke: the V's left bar is two columns wide.
  const PixelSet v = lit(9);
  // Rows 42 to 117 are the straight part drawn by d75; below them the stroke turns diagonal.
  for (int y = 42; y <= 117; ++y) EXPECT_TRUE(v.count({28, y}) && v.count({29, y})) << y;
  EXPECT_EQ(screen.state().foregroundColor, 15) << "stroke colours leave the text colour alone";
}

TEST_F(StrokesTest, StickFigureDrawsTheSegmentsOfItsMoves) {
  // The bm sets the start without drawing, so the first segment begins at (160, 96). The pairs
  // g20e20 and f20h20 each run out along a diagonal and back, which returns the pen to (160, 136)
  // for the next part.
  screen.drawStrokes("bm160,96d40g20e20f20h20u30l20r40");
  EXPECT_EQ(pen(), (Pixel{180, 106}));
  EXPECT_EQ(lit(), linePixels({{{160, 96}, {160, 136}},
                               {{160, 136}, {140, 156}},
                               {{140, 156}, {160, 136}},
                               {{160, 136}, {180, 156}},
                               {{180, 156}, {160, 136}},
                               {{160, 136}, {160, 106}},
                               {{160, 106}, {140, 106}},
                               {{140, 106}, {180, 106}}}));
}

// One stroke string from a cleared screen (pen at (160, 100), no scaling): where the pen ends
// and which pixels are lit.
struct StrokeCase {
  const char* name;
  const char* text;
  Pixel pen;
  PixelSet pixels;
};

// Letters work in either case, blanks and tabs are skipped even inside a count, and a missing
// count is 1. B moves without drawing and N draws without moving the pen, each for one move: in
// BC5R10R1 the colour command leaves B pending, R10 uses it up and R1 draws from 170 to 171. For M
// a sign on x makes both coordinates relative, so M+2,-1 ends at (162, 99), while BM5,-3 has no
// such sign and goes to (5, -3).
const StrokeCase strokeCases[] = {
    {"UpAloneIsOneStep", "U", {160, 99}, {{160, 99}, {160, 100}}},
    {"LastLetterHasCountOne",
     "R5D",
     {165, 101},
     {{160, 100}, {161, 100}, {162, 100}, {163, 100}, {164, 100}, {165, 100}, {165, 101}}},
    {"RightTenFromTheCentre", "R10", {170, 100}, test::rowPixels(100, 160, 170)},
    {"BlanksInsideACount", "U 1 0", {160, 90}, test::columnPixels(160, 90, 100)},
    {"TabsAndLowerCase", "\tu\t1\t0 ", {160, 90}, test::columnPixels(160, 90, 100)},
    {"LeadingZeros", "L0005", {155, 100}, test::rowPixels(100, 155, 160)},
    {"PlusSignsAreIgnored", "U++5", {160, 95}, test::columnPixels(160, 95, 100)},
    {"MinusReversesAMove", "U-5", {160, 105}, test::columnPixels(160, 100, 105)},
    {"SemicolonEndsANumber",
     "R5;D5;",
     {165, 105},
     [] {
       PixelSet s = test::rowPixels(100, 160, 165);
       s.merge(test::columnPixels(165, 100, 105));
       return s;
     }()},
    {"Diagonals",
     "E2F2G2H2",
     {160, 100},
     {{160, 100}, {161, 99}, {162, 98}, {163, 99}, {164, 100}, {163, 101}, {162, 102}, {161, 101}}},
    {"BlindMoveThenDraw", "BR20U5", {180, 95}, test::columnPixels(180, 95, 100)},
    {"BlindAppliesToTheNextMoveOnly", "BC5R10R1", {171, 100}, {{170, 100}, {171, 100}}},
    {"StayDrawsButKeepsThePen",
     "NR3D1",
     {160, 101},
     {{160, 100}, {161, 100}, {162, 100}, {163, 100}, {160, 101}}},
    {"BlindAndStayDoNothing", "BNR10", {160, 100}, {}},
    {"AbsoluteMove", "BM 5 , 6", {5, 6}, {}},
    {"AbsoluteMoveWithNegativeY", "BM5,-3", {5, -3}, {}},
    {"RelativeMoveWithPlus", "M+2,-1", {162, 99}, {{160, 100}, {161, 99}, {162, 99}}},
    {"RelativeMoveWithMinus", "BM-60,+3", {100, 103}, {}},
    {"FiveDigitsEndingTheText", "BU12345", {160, 100 - 12345}, {}},
    {"FiveDigitsBeforeTrailingBlanks", "BD12345  ", {160, 100 + 12345}, {}},
    {"OffScreenPenDrawsTheVisiblePart",
     "BM300,100R50D10L100",
     {250, 110},
     [] {
       PixelSet s = test::rowPixels(100, 300, 319);
       s.merge(test::rowPixels(110, 250, 319));
       return s;
     }()},
};

// The quotes keep leading and trailing blanks visible in a failure message.
void PrintTo(const StrokeCase& c, std::ostream* out) {
  *out << '"' << c.text << '"';
}

class StrokeTable : public StrokesTest, public ::testing::WithParamInterface<StrokeCase> {};

TEST_P(StrokeTable, EndsAndDrawsAsRead) {
  const StrokeCase& c = GetParam();
  screen.clearScreen();
  screen.drawStrokes(c.text);
  EXPECT_EQ(pen(), c.pen);
  EXPECT_EQ(lit(), c.pixels);
}

INSTANTIATE_TEST_SUITE_P(Strokes, StrokeTable, ::testing::ValuesIn(strokeCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(StrokesTest, ScalingAppliesToRelativeMovesOnlyAndCutsTowardsZero) {
  struct Case {
    const char* text;
    Pixel pen;
  };
  // A relative distance is multiplied by the scale and divided by 4 in whole numbers. Cutting
  // towards zero matters for negative moves: -5 / 4 becomes -1, where a floor would give -2.
  const Case cases[] = {
      {"S8BU5", {160, 90}},      // 5 * 8 / 4
      {"S3BR5", {163, 100}},     // 15 / 4 cut to 3
      {"S1BL5", {159, 100}},     // -5 / 4 cut to -1
      {"S1BH3", {160, 100}},     // -3 / 4 cut to 0 on both axes
      {"S8BM10,10", {10, 10}},   // absolute: not scaled
      {"S8BM+2,3", {164, 106}},  // relative: scaled
      {"S8BM-2,-3", {156, 94}},  // relative, signs kept
      {"S255BD100", {160, 100 + 6375}},
  };
  for (const Case& c : cases) {
    // Clearing undoes the scale of the case before and puts the pen back at (160, 100), so the
    // cases do not depend on each other.
    screen.clearScreen();
    screen.drawStrokes(c.text);
    EXPECT_EQ(pen(), c.pen) << c.text;
  }
  screen.clearScreen();
  screen.drawStrokes("S2");
  screen.drawStrokes("R4");  // the scale carries over to the next string
  // 4 * 2 / 4 = 2 pixels beyond the start, so the scale of 2 was still in force.
  EXPECT_EQ(lit(), test::rowPixels(100, 160, 162));
  screen.clearScreen();
  screen.drawStrokes("R4");  // clearing the screen resets it
  EXPECT_EQ(pen(), (Pixel{164, 100}));
}

TEST_F(StrokesTest, PenColourCarriesOverUntilAnotherOperationSetsIt) {
  screen.clearScreen();
  screen.drawStrokes("C12R5");
  screen.setTextColor(3);
  screen.drawStrokes("D5");
  // R5 lights six pixels and D5 six more, with the corner (165, 100) shared, which makes 11. The
  // text colour set in between does not reach the pen.
  EXPECT_EQ(lit(12).size(), 11u) << "both strings in colour 12";
  EXPECT_EQ(screen.state().foregroundColor, 3);

  // drawLine and drawEllipse leave their colour behind as the pen colour, so the strings after
  // them draw in 6 and 2 without a C command. Equal ends and a radius of 0 light just one pixel
  // each.
  screen.drawLine(0, 0, 0, 0, 6);
  screen.drawStrokes("BM10,10R1");
  EXPECT_EQ(lit(6), (PixelSet{{0, 0}, {10, 10}, {11, 10}}));
  screen.drawEllipse(50, 50, 0.f, 2);
  screen.drawStrokes("BM20,20R1");
  EXPECT_EQ(lit(2), (PixelSet{{50, 50}, {20, 20}, {21, 20}}));
  screen.clearScreen();  // penColor becomes the text colour, 3
  screen.drawStrokes("R1");
  EXPECT_EQ(lit(3), (PixelSet{{160, 100}, {161, 100}}));
  screen.setScreenMode(std::nullopt, 1, 1);
  // The pen colour was 3 before the mode call, so 15 shows that the call resets it.
  EXPECT_EQ(screen.state().penColor, 15);

  // As with drawLine's colour argument, 16 is capped at 15 and 256 comes out as 0. A plus sign
  // before the number changes nothing.
  const std::pair<const char*, int> numbers[] = {{"C0", 0},   {"C15", 15}, {"C16", 15},
                                                 {"C256", 0}, {"C-1", 15}, {"C+7", 7}};
  for (const auto& [text, color] : numbers) {
    screen.drawStrokes(text);
    EXPECT_EQ(screen.state().penColor, color) << text;
  }
}

TEST_F(StrokesTest, LinesStartAtTheTargetForClipping) {
  // The same segment as drawLine(-1, -30000, 0, 30000), whose first end point needs a
  // quotient beyond 15 bits when it is moved onto x = 0.
  screen.drawLine(0, 30000, 0, 30000, 5);
  EXPECT_THROW(screen.drawStrokes("M-1,-60000"), FatalError);
  // Target and pen the other way round: the target is moved first and meets the bottom row.
  screen.drawLine(-1, -30000, -1, -30000, 5);
  // The target y is -30000 + 60000 = 30000. A distance beyond sixteen bits is accepted because the
  // position it leads to fits, and its five digits are allowed because they end the text.
  screen.drawStrokes("M+1,60000");
  EXPECT_EQ(lit(), (PixelSet{{0, 199}}));
  EXPECT_EQ(pen(), (Pixel{0, 30000}));
}

TEST_F(StrokesTest, MovesBeforeAnErrorStayDrawn) {
  screen.clearScreen();
  EXPECT_THROW(screen.drawStrokes("R10D2Z"), FatalError);
  // R10 lights 11 pixels including its start and D2 adds two. Commands take effect as they are
  // read, so the unknown Z stops the string only after both moves.
  EXPECT_EQ(lit().size(), 13u);
  EXPECT_EQ(pen(), (Pixel{170, 102}));
  // The host's log holds the whole string even though the call threw.
  EXPECT_EQ(host.log.back(), "drawStrokes(\"R10D2Z\")");
}

TEST_F(StrokesTest, PrefixesLeftAtTheEndDoNotReachTheNextString) {
  screen.clearScreen();
  // The first string draws one step to x = 161 and ends in a pending B. Had B survived, the last R
  // would leave x = 162 dark; had N survived, the pen would stay at 161.
  screen.drawStrokes("RB");
  screen.drawStrokes("N");
  screen.drawStrokes("R");
  EXPECT_EQ(lit(), test::rowPixels(100, 160, 162));
  EXPECT_EQ(pen(), (Pixel{162, 100}));
}

// The text is a string_view because one case contains a zero byte, at which a plain C string would
// end.
struct StrokeErrorCase {
  std::string_view text;
  FatalKind kind;
};

// A number may have five digits only when nothing but blanks follows it, so U12345R1 and U12345;
// are malformed, whereas BU99999 is read and then overflows. S takes 1 to 255, and C, S and M
// insist on their numbers. In the long overflow cases blind moves add up to the sixteen-bit limit:
// 3 * 9999 + 2770 = 32767, and the last D goes one beyond.
const StrokeErrorCase strokeErrorCases[] = {
    {"Z", FatalKind::illegalFunctionCall},
    {"1", FatalKind::illegalFunctionCall},
    {",", FatalKind::illegalFunctionCall},
    {";", FatalKind::illegalFunctionCall},
    {"R5;;", FatalKind::illegalFunctionCall},
    {"U,", FatalKind::illegalFunctionCall},
    {"U+", FatalKind::illegalFunctionCall},
    {"U-", FatalKind::illegalFunctionCall},
    {"U+R", FatalKind::illegalFunctionCall},
    {"R--5", FatalKind::illegalFunctionCall},
    {"U10,5", FatalKind::illegalFunctionCall},
    {"C", FatalKind::illegalFunctionCall},
    {"CR5", FatalKind::illegalFunctionCall},
    {"S", FatalKind::illegalFunctionCall},
    {"SU", FatalKind::illegalFunctionCall},
    {"S0", FatalKind::illegalFunctionCall},
    {"S256", FatalKind::illegalFunctionCall},
    {"S-4", FatalKind::illegalFunctionCall},
    {"M", FatalKind::illegalFunctionCall},
    {"M5", FatalKind::illegalFunctionCall},
    {"M5;6", FatalKind::illegalFunctionCall},
    {"M5 6", FatalKind::illegalFunctionCall},
    {"M,5", FatalKind::illegalFunctionCall},
    {"M5,", FatalKind::illegalFunctionCall},
    {"U12345R1", FatalKind::illegalFunctionCall},
    {"U12345;", FatalKind::illegalFunctionCall},
    {"U123456", FatalKind::illegalFunctionCall},
    {"M12345,6", FatalKind::illegalFunctionCall},
    {"A1", FatalKind::illegalFunctionCall},
    {"TA30", FatalKind::illegalFunctionCall},
    {"P1,2", FatalKind::illegalFunctionCall},
    {"X", FatalKind::illegalFunctionCall},
    {"=", FatalKind::illegalFunctionCall},
    {"\xE9", FatalKind::illegalFunctionCall},
    {std::string_view("R\0", 2), FatalKind::illegalFunctionCall},
    {"BU99999", FatalKind::overflow},
    {"BM0,9999BD9999BD9999BD2770D", FatalKind::overflow},  // y 32767, then one more
    {"BU9999BU9999BU9999BU2871U", FatalKind::overflow},    // y -32768, then one more
    {"S255R9999", FatalKind::overflow},
    {"BM+9999,0BM+9999,0BM+9999,0BM+9999,0", FatalKind::overflow},
};

void PrintTo(const StrokeErrorCase& c, std::ostream* out) {
  *out << '"' << std::string(c.text) << '"';
}

class StrokeErrors : public StrokesTest, public ::testing::WithParamInterface<StrokeErrorCase> {};

TEST_P(StrokeErrors, AreFatal) {
  const StrokeErrorCase& c = GetParam();
  // EXPECT_THROW would check only the exception's type; catching it here lets the kind be compared
  // too, and FAIL reports a string that was accepted.
  try {
    screen.drawStrokes(c.text);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.kind(), c.kind) << e.what();
  }
}

// No name generator is passed, as the texts hold characters that test names may not contain; the
// cases are numbered instead.
INSTANTIATE_TEST_SUITE_P(Strokes, StrokeErrors, ::testing::ValuesIn(strokeErrorCases));

TEST(StrokesOutsideGraphics, AreAnIllegalFunctionCall) {
  test::RecordingHost host;
  // This screen gets no setScreenMode call, so even R1, a valid string in graphics mode, has to
  // fail.
  Screen screen{host, &host};
  try {
    screen.drawStrokes("R1");
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.kind(), FatalKind::illegalFunctionCall);
  }
}

}  // namespace
}  // namespace vemu
