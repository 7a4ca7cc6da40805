// The portable part of the browser host, natively: the RGBA frame the page draws.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/web/rgba_frame.h"
#include "screen/palette.h"

namespace vemu {
namespace {

std::array<std::uint8_t, 4> pixelAt(const RgbaFrame& frame, int x, int y) {
  // The frame has four bytes per pixel and no padding between rows, so pixel 319, 199 starts at
  // byte (199 * 320 + 319) * 4 = 255996. The coordinates are not checked and must lie within the
  // picture.
  const std::uint8_t* p = frame.pixels() + (std::size_t(y) * Display::width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::array<std::uint8_t, 4> opaque(int color) {
  const Rgb c = standardPalette[std::size_t(color)];
  return {c.r, c.g, c.b, 255};
}

TEST(RgbaFrame, ConvertsTheVisiblePageThroughThePalette) {
  struct Case {
    int visiblePage, color, colorZeroShows, x, y;
  };
  // The cases include the picture's corners and the last page, 7, whose neighbour below wraps
  // round to page 0. The one at 5, 6 also looks at pixel 0, 6, where the text screen has its
  // cursor: in graphics mode colour 14 must show there.
  const Case cases[] = {{0, 15, 0, 0, 0},
                        {3, 4, 0, 319, 199},
                        {7, 9, 2, 160, 100},
                        {1, 1, 14, 5, 6},
                        {2, 8, 0, 319, 0}};
  for (const Case& c : cases) {
    Display display;
    display.setMode(Display::Mode::graphics);
    display.setVisiblePage(c.visiblePage);
    display.setColorZeroShows(static_cast<std::uint8_t>(c.colorZeroShows));
    display.writePage(c.visiblePage).set(c.x, c.y, static_cast<std::uint8_t>(c.color));
    // A different colour on another page must not show.
    display.writePage((c.visiblePage + 1) % 8).set(c.x, c.y, 12);

    // Display and frame are new for each case, so no pixel or colour setting carries over.
    RgbaFrame frame;
    frame.update(display, 0);
    SCOPED_TRACE("page " + std::to_string(c.visiblePage) + " colour " + std::to_string(c.color));
    EXPECT_EQ(pixelAt(frame, c.x, c.y), opaque(c.color));
    // Every other pixel has colour 0, which shows as it has been set to.
    const int ox = c.x == 0 ? 1 : 0;
    EXPECT_EQ(pixelAt(frame, ox, c.y), opaque(c.colorZeroShows));
  }
}

constexpr std::int64_t cursorOff = 300'000'000;  // ns since the page showed

// One display and one frame go through all the steps, so each answer is about the update just
// before it. A new frame already holds the black text screen, which is why the first update
// reports no change.
TEST(RgbaFrame, SaysWhenThePictureChanged) {
  Display display;
  RgbaFrame frame;
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "the text screen, as at the start";

  display.writePage(0).set(1, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "the text screen shows none of the pages";

  frame.update(display, 2'000'000'000);
  EXPECT_TRUE(frame.changed()) << "the cursor blinked on";
  // The cursor fills columns 0 to 3 of rows 6 and 7 in colour 7. Two of its opposite corners are
  // checked, and column 4 just outside it.
  EXPECT_EQ(pixelAt(frame, 0, 6), opaque(7));
  EXPECT_EQ(pixelAt(frame, 3, 7), opaque(7));
  EXPECT_EQ(pixelAt(frame, 4, 7), opaque(0));

  display.setMode(Display::Mode::graphics);
  // Two things differ from the last update: the cursor is gone, and the pixel written at 1, 1
  // during text mode now shows.
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "the graphics mode came on";
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "nothing new";

  display.writePage(0).set(2, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "a pixel of the visible page";
  EXPECT_EQ(pixelAt(frame, 2, 1), opaque(5));

  display.writePage(1).set(3, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "a page that is not visible";

  display.setColorZeroShows(1);
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "colour 0 shows another colour";
  EXPECT_EQ(pixelAt(frame, 0, 0), opaque(1));

  // Clearing needs no update to take effect. The display still shows colour 0 as 1, yet the frame
  // goes back to black and reports a change, so that the page draws it again.
  frame.clear();
  EXPECT_TRUE(frame.changed());
  EXPECT_EQ(pixelAt(frame, 0, 0), opaque(0)) << "the text screen";
}

}  // namespace
}  // namespace vemu
