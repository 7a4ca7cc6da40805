// Where the picture goes in a window or on a canvas, for each look, and the window's first size.
#include <gtest/gtest.h>

#include "platform/look/placement.h"

namespace vemu {
namespace {

TEST(Placement, SharpPictureIsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    Size output;
    Rect picture;
  };
  const Case cases[] = {
      {{960, 720}, {0, 0, 960, 720}},       {{1000, 600}, {100, 0, 800, 600}},
      {{800, 800}, {0, 100, 800, 600}},     {{1281, 720}, {160, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}}, {{0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = pictureRect(c.output);
    EXPECT_EQ(r, c.picture) << c.output.width << " x " << c.output.height << " gave " << r.x << ","
                            << r.y << " " << r.width << " x " << r.height;
  }
}

// The crt picture fills the first window: its height is a whole number of rows per line.
TEST(Placement, DefaultWindowIsTheLargestTheCrtPictureFillsWithinFourFifthsOfTheScreen) {
  struct Case {
    Size usable, window;
  };
  const Case cases[] = {
      {{1280, 1024}, {800, 600}}, {{1920, 1080}, {1066, 800}},  {{1920, 1040}, {1066, 800}},
      {{1366, 768}, {800, 600}},  {{2560, 1600}, {1600, 1200}}, {{3840, 2160}, {2133, 1600}},
      {{1280, 720}, {640, 480}},  // too small for crt: a multiple of 320 x 240
      {{640, 480}, {320, 240}},   {{100, 100}, {320, 240}},
  };
  for (const Case& c : cases) {
    const Size window = defaultWindowSize(c.usable);
    EXPECT_EQ(window, c.window) << c.usable.width << " x " << c.usable.height;
    if (lookFor(Look::crt, window) != Look::crt) continue;
    EXPECT_EQ(lookPictureRect(Look::crt, window), (Rect{0, 0, window.width, window.height}))
        << c.usable.width << " x " << c.usable.height;
  }
}

TEST(Placement, PicturePlaceKeepsWholeRowsPerLineForCrt) {
  struct Case {
    Size area;
    Look look;
    Rect expected;
  };
  const Case cases[] = {
      {{960, 720}, Look::crt, {80, 60, 800, 600}},
      {{1600, 1200}, Look::crt, {0, 0, 1600, 1200}},
      {{1920, 1080}, Look::crt, {293, 40, 1333, 1000}},
      {{1920, 1080}, Look::sharp, {240, 0, 1440, 1080}},
      {{1066, 800}, Look::crt, {0, 0, 1066, 800}},
      {{1065, 800}, Look::crt, {132, 100, 800, 600}},
      {{800, 500}, Look::crt, {67, 0, 666, 499}},  // too small for crt: sharp's place
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lookPictureRect(c.look, c.area), c.expected)
        << c.area.width << " x " << c.area.height;
  }
}

TEST(Placement, SharpWindowIsAWholeMultipleOfFourByThree) {
  struct Case {
    Size room, window;
  };
  const Case cases[] = {
      {{960, 720}, {960, 720}}, {{1000, 700}, {640, 480}}, {{2000, 500}, {640, 480}},
      {{319, 900}, {320, 240}}, {{0, 0}, {320, 240}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sharpWindowSize(c.room), c.window) << c.room.width << " x " << c.room.height;
  }
}

}  // namespace
}  // namespace vemu
