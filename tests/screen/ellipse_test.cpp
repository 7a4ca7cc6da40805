/*
 * Checks the exact pixels that drawEllipse leaves on a 320 by 200 page. Many of the tests compare
 * one drawing with another that has been mirrored, shifted or given a different radius, so they
 * need no stored picture. The rest fix the extents, the pen, the colour and the log entry. Bad
 * arguments go through a table, where the shared helper checks both the kind of error and that the
 * page is untouched.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <optional>
#include <string>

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

class EllipseTest : public test::GraphicsPageTest {
 protected:
  // The pixels of one ellipse alone on the page.
  PixelSet ellipse(Coordinate cx, Coordinate cy, float radius, std::optional<float> aspect = {}) {
    // lit() without a colour collects the pixels of whatever is on the page, so an earlier ellipse
    // has to be cleared before two results can be compared.
    screen.clearScreen();
    screen.drawEllipse(cx, cy, radius, 5, aspect);
    return lit();
  }
};

// The default aspect flattens the circle: radius 10 reaches 10 pixels to each side but only 8 up
// and down. Equal counts for colour 15 and for any colour show that nothing else was drawn.
TEST_F(EllipseTest, HeadOfTheStickFigureWithTheDefaultAspect) {
  screen.drawEllipse(160, 88, 10.f, -1);
  const PixelSet head = lit(15);
  EXPECT_EQ(head.size(), 52u);
  EXPECT_EQ(lit().size(), 52u);
  EXPECT_EQ(test::extentOf(head), (Extent{150, 170, 80, 96}));
  // The outline is symmetric about both axes through the centre.
  for (const Pixel p : head) {
    // Mirroring about the centre (160, 88) turns x into 2 * 160 - x and y into 2 * 88 - y.
    EXPECT_TRUE(head.count({320 - p.x, p.y}) && head.count({p.x, 176 - p.y})) << p;
  }
  EXPECT_EQ(pen(), (Pixel{160, 88}));
  EXPECT_EQ(screen.state().penColor, 15);
  EXPECT_EQ(host.log.back(), "drawEllipse(160,88,10,-1,-)");
}

TEST_F(EllipseTest, BallKeepsItsWidthWhileItsHeightShrinks) {
  // Heights 2 * floor((30 f + 128) / 256) + 1 with f = 256 k / 10 rounded.
  const int heights[] = {7, 13, 19, 25, 31, 37, 43, 49, 55, 61};
  // For k = 1, f is 26, and floor((780 + 128) / 256) = 3 gives a height of 7. Around the centre
  // row 177 that is rows 174 to 180.
  for (int k = 1; k <= 10; ++k) {
    // Squashed against the floor, the centre sits at 180 - 3k and the bottom stays on row 180.
    const float aspect = static_cast<float>(k) / 10.f;
    const float y = static_cast<float>(180 - 3 * k);
    screen.drawEllipse(160.f, y, 30.f, 7, aspect);
    EXPECT_EQ(test::extentOf(lit(7)), (Extent{130, 190, 181 - heights[k - 1], 180})) << k;
    // Erasing with identical arguments touches the same pixels, and it also leaves an empty page
    // for the next k.
    screen.drawEllipse(160.f, y, 30.f, 0, aspect);
    EXPECT_TRUE(lit().empty()) << "the same ellipse in colour 0 erases it, k = " << k;
  }
}

TEST_F(EllipseTest, ErasingByRedrawingLeavesTheRestOfThePicture) {
  screen.drawLine(20, 181, 300, 181, 8);
  // The ball's lowest row is 150 + 30 = 180, so erasing it must not touch the line on row 181.
  screen.drawEllipse(160.f, 150.f, 30.f, 7, 1.f);
  screen.drawEllipse(160.f, 150.f, 30.f, 0, 1.f);
  EXPECT_EQ(lit(), test::rowPixels(181, 20, 300));
}

TEST_F(EllipseTest, TrueCircleAndTheTallEllipseTransposed) {
  const PixelSet circle = ellipse(160, 100, 20.f, 1.f);
  EXPECT_EQ(test::extentOf(circle), (Extent{140, 180, 80, 120}));
  // Swapping the offsets from the centre maps (x, y) to (y + 60, x - 60); for example (180, 100)
  // becomes (160, 120). A true circle must contain both.
  for (const Pixel p : circle) EXPECT_TRUE(circle.count({p.y + 60, p.x - 60})) << p;

  // An aspect above 1 makes the vertical radius the larger: 2 is 0.5 turned on its side.
  const PixelSet wide = ellipse(160, 100, 24.f, 0.5f);
  const PixelSet tall = ellipse(160, 100, 24.f, 2.f);
  EXPECT_EQ(test::extentOf(tall), (Extent{148, 172, 76, 124}));
  PixelSet transposed;
  for (const Pixel p : wide) transposed.insert({160 + (p.y - 100), 100 + (p.x - 160)});
  EXPECT_EQ(tall, transposed);
}

// Ties go to the even neighbour: 10.5 becomes 10 and 11.5 becomes 12. A radius that rounds to 0
// still draws the centre pixel.
TEST_F(EllipseTest, RadiusRoundsToTheNearestEvenInteger) {
  EXPECT_EQ(ellipse(160, 100, 0.f), (PixelSet{{160, 100}}));
  EXPECT_EQ(ellipse(160, 100, 0.4f), (PixelSet{{160, 100}}));
  EXPECT_EQ(ellipse(160, 100, 10.5f), ellipse(160, 100, 10.f));
  EXPECT_EQ(ellipse(160, 100, 11.5f), ellipse(160, 100, 12.f));
  EXPECT_NE(ellipse(160, 100, 11.5f), ellipse(160, 100, 11.f));
  EXPECT_EQ(ellipse(160.5f, 99.5f, 10.f), ellipse(160, 100, 10.f)) << "the centre rounds too";
}

TEST_F(EllipseTest, PartlyOffScreenDrawsOnlyTheVisiblePart) {
  // This centre leaves the whole outline on the page. Shifting its pixels and dropping those off
  // screen gives the expected result near an edge, so clipping may neither bend the curve nor wrap
  // it round.
  const PixelSet whole = ellipse(160, 100, 30.f, 1.f);
  const Pixel centres[] = {{5, 100}, {314, 100}, {160, 3}, {160, 196}, {0, 0}, {319, 199}};
  for (const Pixel c : centres) {
    PixelSet expected;
    for (const Pixel p : whole) {
      const Pixel moved{p.x - 160 + c.x, p.y - 100 + c.y};
      if (test::onScreen(moved)) expected.insert(moved);
    }
    EXPECT_EQ(ellipse(c.x, c.y, 30.f, 1.f), expected) << c;
    EXPECT_EQ(pen(), c);
  }
  // The first outline ends at column -70 and the second passes far outside the page, so both draw
  // nothing without being errors.
  EXPECT_TRUE(ellipse(-100, 100, 30.f).empty());
  EXPECT_TRUE(ellipse(160, 100, 30000.f).empty());
}

TEST_F(EllipseTest, ColourSelection) {
  screen.setTextColor(4);
  screen.drawEllipse(100, 100, 5.f, -1);
  EXPECT_EQ(lit(4).size(), lit().size());
  EXPECT_EQ(screen.state().penColor, 4);
  screen.drawEllipse(200, 100, 5.f, 300);  // low 8 bits 44, above 15
  EXPECT_EQ(screen.state().penColor, 15);
  EXPECT_EQ(lit(15).size(), lit(4).size());
}

using EllipseErrorCase = test::DrawErrorCase;

// These are at namespace scope so that the lambdas in the table can use them without a capture.
const float nan = std::numeric_limits<float>::quiet_NaN();
const float inf = std::numeric_limits<float>::infinity();

// Negative radii and aspects and a colour below -1 are illegal function calls. Numbers that are
// not finite or do not fit 16 bits are overflows, tested after rounding: 32767.5 goes to the even
// 32768 and fails.
const EllipseErrorCase ellipseErrorCases[] = {
    {"NotInGraphicsMode", false, [](Screen& s) { s.drawEllipse(160, 100, 10.f); },
     FatalKind::illegalFunctionCall},
    {"ColourBelowMinusOne", true, [](Screen& s) { s.drawEllipse(160, 100, 10.f, -2); },
     FatalKind::illegalFunctionCall},
    {"NegativeRadius", true, [](Screen& s) { s.drawEllipse(160, 100, -1.f); },
     FatalKind::illegalFunctionCall},
    {"NegativeAspect", true, [](Screen& s) { s.drawEllipse(160, 100, 10.f, 7, -0.5f); },
     FatalKind::illegalFunctionCall},
    {"RadiusOf32768", true, [](Screen& s) { s.drawEllipse(160, 100, 32768.f); },
     FatalKind::overflow},
    {"RadiusRoundingUpTo32768", true, [](Screen& s) { s.drawEllipse(160, 100, 32767.5f); },
     FatalKind::overflow},
    {"NaNRadius", true, [](Screen& s) { s.drawEllipse(160, 100, nan); }, FatalKind::overflow},
    {"InfiniteRadius", true, [](Screen& s) { s.drawEllipse(160, 100, inf); }, FatalKind::overflow},
    {"NaNAspect", true, [](Screen& s) { s.drawEllipse(160, 100, 10.f, 7, nan); },
     FatalKind::overflow},
    {"InfiniteAspect", true, [](Screen& s) { s.drawEllipse(160, 100, 10.f, 7, inf); },
     FatalKind::overflow},
    {"NaNCentre", true, [](Screen& s) { s.drawEllipse(nan, 100.f, 10.f); }, FatalKind::overflow},
    {"CentreBeyondSixteenBits", true, [](Screen& s) { s.drawEllipse(160, 32768, 10.f); },
     FatalKind::overflow},
};

// This does not use the graphics fixture, because one case needs the screen outside the graphics
// mode and the flag in the table decides that.
class EllipseErrors : public ::testing::TestWithParam<EllipseErrorCase> {};

TEST_P(EllipseErrors, AreFatalAndDrawNothing) {
  test::expectFatalAndNothingDrawn(GetParam());
}

INSTANTIATE_TEST_SUITE_P(Ellipse, EllipseErrors, ::testing::ValuesIn(ellipseErrorCases),
                         [](const auto& p) { return std::string(p.param.name); });

}  // namespace
}  // namespace vemu
