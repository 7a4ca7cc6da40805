// The picture the monitor shows and its enlargement: the rows an output shows for each picture
// row, the rectangle a change covers, and the text screen's cursor.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <vector>

#include "platform/picture/image_geometry.h"
#include "platform/picture/picture.h"

namespace vemu {
namespace {

// --- geometry ---------------------------------------------------------------------------------

struct GeometryCase {
  // Output columns per picture column. Down the picture it is the mean number of output rows per
  // picture row only without the aspect correction.
  int scale;
  // Whether five picture rows take the height of six, which turns 320 x 200 into the 4:3 shape of
  // 320 x 240.
  bool aspect;
  int width, height;
  std::array<int, 5> rowsPerFive;  // output rows showing each of five consecutive picture rows
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, RepeatsRowsInTheFiveToSixPattern) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const ImageGeometry g(scale, aspect);
  EXPECT_EQ(g.width(), width);
  ASSERT_EQ(g.height(), height);
  std::vector<int> shown(Picture::height, 0);
  for (int y = 0; y < g.height(); ++y) {
    // Counts the output rows that show each picture row. Together with the order checked below,
    // this fixes the whole mapping: no row is skipped, and repeats of a row lie next to each
    // other.
    ++shown[static_cast<std::size_t>(g.sourceRow(y))];
    if (y) {
      EXPECT_LE(g.sourceRow(y - 1), g.sourceRow(y)) << "row " << y;
    }
  }
  for (int row = 0; row < Picture::height; ++row) {
    // The pattern starts afresh every five picture rows, so the remainder picks the expected
    // count.
    EXPECT_EQ(shown[static_cast<std::size_t>(row)], rowsPerFive[static_cast<std::size_t>(row % 5)])
        << "picture row " << row;
  }
}

TEST_P(GeometryTest, OutputRectShowsExactlyThePictureRect) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const ImageGeometry g(scale, aspect);
  for (const Rect r : {Rect{0, 0, 320, 200}, Rect{5, 2, 1, 1}, Rect{17, 7, 30, 5},
                       Rect{319, 199, 1, 1}, Rect{0, 198, 320, 2}}) {
    // With scale 2 and the aspect correction, picture rows 7 to 11 take 2 + 3 + 2 + 2 + 3 = 12
    // output rows, from 17 to 28. A height found by multiplying alone would miss this for many
    // rectangles.
    const Rect out = g.outputRect(r);
    EXPECT_EQ(out.x, r.x * scale);
    EXPECT_EQ(out.width, r.width * scale);
    for (int y = 0; y < g.height(); ++y) {
      const bool inside = y >= out.y && y < out.y + out.height;
      const bool shows = g.sourceRow(y) >= r.y && g.sourceRow(y) < r.y + r.height;
      // Checked both ways for every output row: a rectangle too small would leave a stale row on
      // the output, one too large would claim rows that show something else.
      EXPECT_EQ(inside, shows) << "output row " << y << " of rect at " << r.x << "," << r.y;
    }
  }
}

TEST_P(GeometryTest, ExpandsAnyPartOfARow) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const ImageGeometry g(scale, aspect);
  Picture p;
  // 13 divides neither 1 nor 320, so pixels next to each other differ, across and down, and a
  // sample one off is noticed.
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i % 13);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(g.width()));
  // Row, first column and count, in output pixels. The parts are a whole row, a short piece that
  // starts inside an enlarged pixel when the scale is above 1, and one that stops a column short
  // of the right edge: at scale 3, columns 4 to 958.
  for (const auto [y, x, count] : {std::array{0, 0, width}, std::array{height - 1, 1, 5},
                                   std::array{height / 2, scale + 1, width - scale - 2}}) {
    g.expandRow(p, y, x, count, out.data());
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)], p.row(g.sourceRow(y))[(x + i) / scale])
          << "row " << y << " column " << x + i;
    }
  }
}

// With the aspect correction each five counts add up to six times the scale: 2 + 3 + 2 + 3 + 2 =
// 12, and 40 such groups make the height of 480.
INSTANTIATE_TEST_SUITE_P(Sizes, GeometryTest,
                         testing::Values(GeometryCase{1, false, 320, 200, {1, 1, 1, 1, 1}},
                                         GeometryCase{1, true, 320, 240, {1, 1, 2, 1, 1}},
                                         GeometryCase{3, false, 960, 600, {3, 3, 3, 3, 3}},
                                         GeometryCase{2, true, 640, 480, {2, 3, 2, 3, 2}},
                                         // Exact blocks of 5 x 6, as screenshots are.
                                         GeometryCase{5, true, 1600, 1200, {6, 6, 6, 6, 6}}));

// --- pictures ---------------------------------------------------------------------------------

TEST(PictureTest, ChangedRectHoldsEveryDifferenceAndNoMore) {
  // No change gives an empty rectangle. In the case of three points, columns 3 to 40 and rows 20
  // to 25 give a width of 38 and a height of 6, as both ends count.
  struct Case {
    std::vector<std::array<int, 2>> changed;
    Rect expected;
  } cases[] = {
      {{}, Rect{}},
      {{{0, 0}}, Rect{0, 0, 1, 1}},
      {{{319, 199}}, Rect{319, 199, 1, 1}},
      {{{10, 20}, {3, 25}, {40, 22}}, Rect{3, 20, 38, 6}},
      {{{0, 199}, {319, 0}}, Rect{0, 0, 320, 200}},
  };
  for (const Case& c : cases) {
    Picture before, after;
    for (const auto [x, y] : c.changed) after.pixels[static_cast<std::size_t>(y * 320 + x)] = 9;
    EXPECT_EQ(changedRect(before, after), c.expected) << c.changed.size() << " changes";
  }
}

TEST(PictureTest, ColourZeroShowsAsSetAndTheTextScreenIsBlackWithABlinkingCursor) {
  Display::Frame frame;
  frame.mode = Display::Mode::graphics;
  // Pixels of value 0 take this colour and others keep their own, as pixel 5 does.
  frame.colorZeroShows = 1;
  frame.pixels[5] = 14;
  Picture p;
  showFrame(frame, 0, p);
  EXPECT_EQ(p.pixels[0], 1);
  EXPECT_EQ(p.pixels[5], 14);

  // The frame's graphics pixels stay set, and the same picture is drawn over, so neither the 14
  // nor the colour for zero may show through.
  frame.mode = Display::Mode::text;
  // The cursor changes every 250 ms and is lit in the even quarters, each from its first
  // nanosecond. 1.3 s lies in quarter 5, an odd one, so it is dark.
  struct {
    std::int64_t time;
    bool cursor;
  } moments[] = {{0, true},
                 {249'999'999, true},
                 {250'000'000, false},
                 {500'000'000, true},
                 {1'300'000'000, false}};
  for (const auto& m : moments) {
    showFrame(frame, m.time, p);
    int lit = 0;
    for (int y = 0; y < Picture::height; ++y) {
      for (int x = 0; x < Picture::width; ++x) {
        const std::uint8_t c = p.row(y)[x];
        if (!c) continue;
        ++lit;
        EXPECT_EQ(c, 7);
        EXPECT_TRUE(x < 4 && y >= 6 && y < 8) << "lit at " << x << "," << y;
      }
    }
    // The lit area is 4 columns by 2 rows, thus 8 pixels. The count is needed beside the checks in
    // the loop, which would also pass on a cursor with pixels missing.
    EXPECT_EQ(lit, m.cursor ? 8 : 0) << "at " << m.time << " ns";
  }
}

}  // namespace
}  // namespace vemu
