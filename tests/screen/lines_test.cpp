/*
 * Checks the pixels that Screen::drawLine lights, the pen position and colour it leaves behind,
 * and the arguments that make it throw. The expected pixels come from a hand-written table, from
 * the closed form in closedFormLine or, for rays with far-off ends, from geometric properties of
 * the visible part. They are compared with what lit() reports for the page. Pixels pile up on that
 * page, so the table, random and ray tests clear the screen or erase their line before drawing the
 * next one.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <utility>
#include <vector>

#include "screen/errors.h"
#include "screen/screen.h"
#include "support/drawing.h"
#include "support/page_pixels.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

using test::Pixel;
using test::PixelSet;

using LinesTest = test::GraphicsPageTest;

// The pixels of an on-screen line by the closed form of the quarter-pixel rule.
PixelSet closedFormLine(int x1, int y1, int x2, int y2) {
  // Swapping both ends together makes x run from left to right, so dx is never negative and only y
  // needs a direction, s. The result is therefore the same whichever end is named first.
  if (x2 < x1) {
    std::swap(x1, x2);
    std::swap(y1, y2);
  }
  const int dx = x2 - x1;
  const int s = y2 < y1 ? -1 : 1;
  const int m = std::abs(y2 - y1);
  PixelSet pixels;
  // Shallow lines light one pixel per column. The integer division is the floor of m * k / dx +
  // 3/4, so the row changes as soon as the exact line is a quarter pixel past the current one. For
  // (0,0)-(10,1), k = 2 gives 38 / 40 = 0 and k = 3 gives 42 / 40 = 1.
  if (m < dx) {
    for (int k = 0; k <= dx; ++k)
      pixels.insert({x1 + k, y1 + s * ((4 * m * k + 3 * dx) / (4 * dx))});
  } else if (m == 0) {
    // Reached only when dx and m are both 0, a single point, for which the formula below would
    // divide by zero.
    pixels.insert({x1, y1});
  } else {
    // Steep and exactly diagonal lines use the same formula with the axes exchanged, one pixel per
    // row. On a diagonal dx equals m, so the quotient is k + 3/4 cut to k and x advances by one in
    // every row.
    for (int k = 0; k <= m; ++k) pixels.insert({x1 + (4 * dx * k + 3 * m) / (4 * m), y1 + s * k});
  }
  return pixels;
}

// One drawLine call and exactly the pixels it must light; an empty set means that the line misses
// the screen.
struct LineCase {
  const char* name;
  int x1, y1, x2, y2;
  PixelSet pixels;
};

// The first set is a copy that takes in the second, so the caller's sets stay as they are and a
// pixel in both counts once.
PixelSet join(PixelSet a, const PixelSet& b) {
  a.insert(b.begin(), b.end());
  return a;
}

// The runs split where the minor axis steps: a rise of one over ten columns reaches a quarter at x
// = 2.5, so column 3 is the first in the new row, while over four columns it is reached at x = 1.
// The ends may lie outside the page, but the expected pixels keep to x 0-319 and y 0-199.
const LineCase lineCases[] = {
    {"TenByOneStepsAtAQuarter", 0, 0, 10, 1,
     join(test::rowPixels(0, 0, 2), test::rowPixels(1, 3, 10))},
    {"FourByOneStepsAfterOnePixel", 0, 0, 4, 1, join({{0, 0}}, test::rowPixels(1, 1, 4))},
    {"ShallowFalling", 0, 10, 10, 9, join(test::rowPixels(10, 0, 2), test::rowPixels(9, 3, 10))},
    {"SteepIsTheShallowCaseTransposed", 0, 0, 1, 10,
     join(test::columnPixels(0, 0, 2), test::columnPixels(1, 3, 10))},
    {"SteepRising", 5, 10, 6, 0, join(test::columnPixels(5, 8, 10), test::columnPixels(6, 0, 7))},
    {"Diagonal", 2, 2, 5, 5, {{2, 2}, {3, 3}, {4, 4}, {5, 5}}},
    {"AntiDiagonal", 5, 2, 2, 5, {{5, 2}, {4, 3}, {3, 4}, {2, 5}}},
    {"SinglePoint", 7, 3, 7, 3, {{7, 3}}},
    {"Vertical", 3, 4, 3, 1, test::columnPixels(3, 1, 4)},
    {"Horizontal", 4, 2, 1, 2, test::rowPixels(2, 1, 4)},
    // Clipped: the edge cases of the screen border.
    {"BelowTheScreenDrawsNothing", 1, 200, 320, 200, {}},
    {"TopRowIsCutAtTheRightEdge", 1, 0, 320, 0, test::rowPixels(0, 1, 319)},
    {"LeftColumnIsCutAtTheBottomEdge", 0, 1, 0, 200, test::columnPixels(0, 1, 199)},
    // The crossing at x = 0 is (0, 5): 10 * 10 / 20 exactly.
    {"LeftEndMovedOntoTheEdge",
     -10,
     0,
     10,
     10,
     {{0, 5}, {1, 6}, {2, 6}, {3, 7}, {4, 7}, {5, 8}, {6, 8}, {7, 9}, {8, 9}, {9, 10}, {10, 10}}},
    // Crossings at exactly half a pixel round away from zero.
    {"HalfUpRoundsUp", -1, 0, 1, 1, {{0, 1}, {1, 1}}},
    {"HalfDownRoundsDown", -1, 5, 1, 4, {{0, 4}, {1, 4}}},
    {"BothEndsOffOppositeCorners", -310, -310, 599, 599,
     [] {
       PixelSet s;
       for (int k = 0; k <= 199; ++k) s.insert({k, k});
       return s;
     }()},
    {"WholeRowFromTheSixteenBitLimits", -32768, 100, 32767, 100, test::rowPixels(100, 0, 319)},
    {"RayRightFarOff", 160, 100, 599, 100, test::rowPixels(100, 160, 319)},
    {"RayUpFarOff", 160, 100, 160, -310, test::columnPixels(160, 0, 100)},
    {"BothEndsAboveDrawsNothing", -300, -5, 600, -1, {}},
    {"PassesBesideTheCorner", -10, 5, 5, -10, {}},
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
// message instead of the struct's raw bytes.
void PrintTo(const LineCase& c, std::ostream* out) {
  *out << c.name;
}

// LinesTest already brings in the GoogleTest fixture base, so only the parameter interface is
// added; TestWithParam would bring in that base a second time.
class LineTable : public LinesTest, public ::testing::WithParamInterface<LineCase> {};

TEST_P(LineTable, DrawsExactlyThesePixelsInEitherDirection) {
  const LineCase& c = GetParam();
  screen.drawLine(c.x1, c.y1, c.x2, c.y2, 9);
  // The two checks together show that the line is complete and that nothing was lit in a colour
  // other than 9.
  EXPECT_EQ(lit(), c.pixels);
  EXPECT_EQ(lit(9), c.pixels);
  screen.clearScreen();
  // These cases give the same pixels in both directions. That does not hold for every clipped
  // line, as ClippingMovesTheFirstEndPointFirst shows.
  screen.drawLine(c.x2, c.y2, c.x1, c.y1, 9);
  EXPECT_EQ(lit(), c.pixels) << "drawn the other way round";
}

// The names become part of the test names, so they must be unique and made of letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(Lines, LineTable, ::testing::ValuesIn(lineCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinesTest, RandomLinesMatchTheClosedFormAndEraseToBlack) {
  std::uint32_t seed = 12345;
  // A linear congruential generator with a fixed seed, so that a failing line turns up again in
  // each run. The shift drops the lowest eight bits, which repeat after short periods because the
  // state wraps at 2^32. The result lies between 0 and n - 1.
  auto next = [&seed](int n) {
    seed = seed * 1103515245u + 12345u;
    return static_cast<int>((seed >> 8) % static_cast<std::uint32_t>(n));
  };
  for (int i = 0; i < 1500; ++i) {
    // Mostly short lines, so that every slope class comes up often.
    const int span = i % 3 == 0 ? 320 : 12;
    const int x1 = next(320), y1 = next(200);
    // The offset lies between -span and span. Clamping keeps the end on the page, since
    // closedFormLine knows nothing of clipping.
    const int x2 = std::clamp(x1 + next(2 * span + 1) - span, 0, 319);
    const int y2 = std::clamp(y1 + next(2 * span + 1) - span, 0, 199);
    // The colours run from 1 to 15; colour 0 would leave nothing lit to compare.
    screen.drawLine(x1, y1, x2, y2, 1 + i % 15);
    ASSERT_EQ(lit(), closedFormLine(x1, y1, x2, y2))
        << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
    // Erasing from the other end empties the page only if both directions choose the same pixels.
    // The next pass relies on that empty page, which is why a failure here ends the test.
    screen.drawLine(x2, y2, x1, y1, 0);
    ASSERT_TRUE(lit().empty()) << "the reverse line in colour 0 leaves pixels of "
                               << "(" << x1 << "," << y1 << ")-(" << x2 << "," << y2 << ")";
  }
}

// Rays from the burst centres to far ends all around the screen: the visible part keeps close to
// the exact line (the quarter-pixel rule plus the rounding of the cut ends), has one pixel per step
// of the major axis, runs unbroken from the centre to the
// screen edge and never shows up anywhere else.
TEST_F(LinesTest, FarRaysAreCutAtTheEdgeWithoutWrappingAround) {
  const Pixel centres[] = {{160, 100}, {100, 50}, {240, 50}};
  // Each far end lies off the 320 by 200 page and each centre on it, so every ray crosses the
  // border once.
  const Pixel farEnds[] = {{-260, -310}, {599, -310}, {599, 459}, {-260, 459}, {-260, 100},
                           {599, 100},   {160, -310}, {160, 459}, {-260, 37},  {421, -310},
                           {33, 459},    {599, 301},  {-1, -310}, {320, 459},  {-260, 199}};
  for (const Pixel c : centres) {
    for (const Pixel e : farEnds) {
      screen.clearScreen();
      screen.drawLine(float(c.x), float(c.y), float(e.x), float(e.y), 11);
      const PixelSet drawn = lit();
      SCOPED_TRACE(testing::Message() << c << "-" << e);
      ASSERT_TRUE(drawn.count(c));
      // On a tie the major axis is y. The far end always differs from the centre along the major
      // axis, so the slope never divides by zero.
      const bool shallow = std::abs(e.y - c.y) < std::abs(e.x - c.x);
      auto major = [shallow](Pixel p) { return shallow ? p.x : p.y; };
      auto minor = [shallow](Pixel p) { return shallow ? p.y : p.x; };
      const double slope = double(minor(e) - minor(c)) / (major(e) - major(c));
      int lowest = major(c), highest = major(c);
      for (const Pixel p : drawn) {
        EXPECT_LE(std::abs(minor(p) - (minor(c) + slope * (major(p) - major(c)))), 1.5) << p;
        lowest = std::min(lowest, major(p));
        highest = std::max(highest, major(p));
      }
      // With one pixel per major step the count equals the length of the run; a gap or a doubled
      // step would make them differ.
      EXPECT_EQ(static_cast<int>(drawn.size()), highest - lowest + 1);
      // The centre has to be one end of the run; pixels on both sides of it would mean that the
      // ray wrapped around.
      EXPECT_TRUE(lowest == major(c) || highest == major(c));
      // The pixel farthest from the centre along the major axis must touch the border, or the ray
      // stopped short.
      const Pixel last = *std::max_element(drawn.begin(), drawn.end(), [&](Pixel a, Pixel b) {
        return std::abs(major(a) - major(c)) < std::abs(major(b) - major(c));
      });
      EXPECT_TRUE(last.x == 0 || last.x == 319 || last.y == 0 || last.y == 199) << last;
      EXPECT_EQ(pen(), e) << "the pen ends at the unclipped far end";
    }
  }
}

TEST_F(LinesTest, FloorLineUsesTheForegroundColourAndLeavesThePenAtItsEnd) {
  screen.setTextColor(8);
  // With no colour argument the call is logged with -1 and takes the text colour. Both ends are
  // drawn, so x = 20 to 300 makes 281 pixels.
  screen.drawLine(20, 181, 300, 181);
  EXPECT_EQ(lit(8), test::rowPixels(181, 20, 300));
  EXPECT_EQ(lit().size(), 281u);
  EXPECT_EQ(pen(), (Pixel{300, 181}));
  EXPECT_EQ(screen.state().penColor, 8);
  EXPECT_EQ(host.log.back(), "drawLine(20,181,300,181,-1)");
}

TEST_F(LinesTest, SinglesRoundToTheNearestEvenPixel) {
  screen.drawLine(-0.5f, 5.f, 3.f, 5.f, 4);  // -0.5 is pixel 0, on the screen
  EXPECT_EQ(lit(), test::rowPixels(5, 0, 3));
  screen.clearScreen();
  // Ties go to the even neighbour: 159.5 goes up and 160.5 goes down, both to 160.
  screen.drawLine(159.5f, 10.f, 160.5f, 10.f, 4);  // both ends are pixel 160
  EXPECT_EQ(lit(), (PixelSet{{160, 10}}));
  screen.drawLine(10.f, 20.f, 13.5f, 21.5f, 4);
  // The pen holds rounded coordinates as well: 13.5 becomes 14 and 21.5 becomes 22.
  EXPECT_EQ(pen(), (Pixel{14, 22}));
}

TEST_F(LinesTest, ColourArgumentBecomesThePenColour) {
  struct Case {
    int argument;
    int drawn;
  };
  // An argument of -1 selects the text colour, 6 here. The other results fit taking the low byte
  // and capping it at 15: 257 leaves 1, while -2 leaves 254 and ends at 15.
  const Case cases[] = {{-1, 6},   {0, 0},   {7, 7},   {15, 15}, {16, 15},
                        {255, 15}, {256, 0}, {257, 1}, {-2, 15}};
  screen.setTextColor(6);
  for (const Case c : cases) {
    // Colour 3 is none of the expected results, so the second line has to repaint the whole row.
    screen.drawLine(0, 0, 319, 0, 3);
    screen.drawLine(0, 0, 319, 0, c.argument);
    EXPECT_EQ(screen.state().penColor, c.drawn) << c.argument;
    // In colour 0 the row joins the black rest of the page, so all 320 * 200 = 64000 pixels count.
    EXPECT_EQ(lit(c.drawn).size(), c.drawn == 0 ? 64000u : 320u) << c.argument;
  }
}

using LineErrorCase = test::DrawErrorCase;

// Constants at namespace scope can be used in the table's lambdas without a capture.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// The flag says whether the call is made in graphics mode. 32767.5 is a tie that rounds to the
// even 32768, one above the largest signed 16-bit value, and integer arguments are held to the
// same range.
const LineErrorCase lineErrorCases[] = {
    {"NotInGraphicsMode", false, [](Screen& s) { s.drawLine(0, 0, 10, 10); },
     FatalKind::illegalFunctionCall},
    {"NaNFirstX", true, [](Screen& s) { s.drawLine(nan, 0.f, 10.f, 10.f); }, FatalKind::overflow},
    {"NaNSecondY", true, [](Screen& s) { s.drawLine(0.f, 0.f, 10.f, nan); }, FatalKind::overflow},
    {"Infinity", true, [](Screen& s) { s.drawLine(0.f, inf, 10.f, 10.f); }, FatalKind::overflow},
    {"MinusInfinity", true, [](Screen& s) { s.drawLine(0.f, 0.f, -inf, 10.f); },
     FatalKind::overflow},
    {"SingleAboveSixteenBits", true, [](Screen& s) { s.drawLine(32767.5f, 0.f, 1.f, 1.f); },
     FatalKind::overflow},
    {"SingleFarBelow", true, [](Screen& s) { s.drawLine(0.f, 0.f, 1.f, -1e30f); },
     FatalKind::overflow},
    {"IntegerBeyondSixteenBits", true, [](Screen& s) { s.drawLine(0, 40000, 1, 1); },
     FatalKind::overflow},
    {"IntegerBelowSixteenBits", true, [](Screen& s) { s.drawLine(0, 0, -32769, 1); },
     FatalKind::overflow},
    // Moving (-1, -30000) onto x = 0 needs the whole quotient 60000 / 1.
    {"ClippingQuotientBeyondFifteenBits", true, [](Screen& s) { s.drawLine(-1, -30000, 0, 30000); },
     FatalKind::overflow},
};

class LineErrors : public ::testing::TestWithParam<LineErrorCase> {};

TEST_P(LineErrors, AreFatal) {
  test::expectFatalAndNothingDrawn(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Lines, LineErrors, ::testing::ValuesIn(lineErrorCases),
                         [](const auto& p) { return std::string(p.param.name); });

TEST_F(LinesTest, ClippingMovesTheFirstEndPointFirst) {
  // The other way round, the end below the screen is moved first and the line ends up as the
  // single pixel where it crosses the bottom row.
  screen.drawLine(0, 30000, -1, -30000, 5);
  EXPECT_EQ(lit(), (PixelSet{{0, 199}}));
  // The pen takes the second end as it was given, not the clipped one.
  EXPECT_EQ(pen(), (Pixel{-1, -30000}));
  // Swapped, the end left of the screen comes first and needs the quotient 60000 / 1, which does
  // not fit in 15 bits.
  EXPECT_THROW(screen.drawLine(-1, -30000, 0, 30000, 5), FatalError);
}

}  // namespace
}  // namespace vemu
