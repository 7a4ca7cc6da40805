#include "platform/flash/flash_analyser.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace vemu::flash {
namespace {

constexpr std::int64_t refresh(int n) {
  return std::int64_t{n} * 50'000'000 / 3;  // n / 60 s
}

// Colour numbers of the standard palette.
enum : std::uint8_t {
  black = 0,
  blue = 1,
  red = 4,
  magenta = 5,
  brown = 6,
  lightGrey = 7,
  darkGrey = 8,
  lightBlue = 9,
  lightCyan = 11,
  lightMagenta = 13,
  white = 15,
};

// A patch of `area` pixels (whole rows of `width`, then the rest of a row) at (x, y).
struct Patch {
  int x, y, width, area;
};

// Two seconds on a black background: the patches switch between colours `a` and `b` every
// `every` refreshes, from colour a.
FlashReport alternate(std::uint8_t a, std::uint8_t b, int every,
                      std::initializer_list<Patch> patches) {
  FlashAnalyser analyser;
  for (int n = 0; n < 120; ++n) {
    Picture picture;
    const std::uint8_t colour = (n / every) % 2 ? b : a;
    for (const Patch& p : patches) {
      for (int i = 0; i < p.area; ++i) {
        picture.pixels[std::size_t((p.y + i / p.width) * Picture::width + p.x + i % p.width)] =
            colour;
      }
    }
    analyser.add(picture, refresh(n));
  }
  return analyser.report(refresh(120));
}

const Patch wholePicture{0, 0, Picture::width, Picture::width* Picture::height};

TEST(Flash, MoreThanThreeFlashesASecondFail) {
  const struct {
    int every;  // refreshes between changes
    int flashes;
  } cases[] = {{30, 1}, {10, 3}, {9, 3}, {8, 4}, {2, 15}};
  for (const auto& c : cases) {
    const FlashReport r = alternate(black, white, c.every, {wholePicture});
    EXPECT_EQ(r.mostGeneral, c.flashes) << "every " << c.every;
    EXPECT_EQ(r.passes(), c.flashes <= 3) << "every " << c.every;
    EXPECT_EQ(r.mostRed, 0);
    ASSERT_EQ(r.seconds.size(), 2u);
    EXPECT_EQ(r.seconds[0].generalArea, fieldWidth * fieldHeight);
  }
}

// A change of relative luminance of 0.1 or more, the darker state under 0.8.
TEST(Flash, OnlyLargeChangesBelowTheBrightestCount) {
  const struct {
    std::uint8_t a, b;
    bool flashes;
    const char* why;
  } cases[] = {
      {black, darkGrey, false, "0.091 apart"},
      {black, lightBlue, true, "0.156 apart"},
      {black, blue, false, "0.029 apart"},
      {white, lightCyan, false, "0.193 apart, the darker 0.807"},
      {white, lightMagenta, true, "0.650 apart, the darker 0.350"},
      {black, lightGrey, true, "0.402 apart"},
  };
  for (const auto& c : cases) {
    const FlashReport r = alternate(c.a, c.b, 5, {wholePicture});
    EXPECT_EQ(r.mostGeneral > 0, c.flashes) << c.why;
  }
}

// Changes in a saturated red, R / (R + G + B) at least 0.8, by more than 20 in (R - G - B) x 320.
TEST(Flash, RedFlashesAreChangesInASaturatedRed) {
  const struct {
    std::uint8_t a, b;
    bool red, general;
  } cases[] = {
      {black, red, true, false},      // red 129, luminance only 0.085
      {red, brown, true, false},      // red 129 against 100, luminance 0.065 apart
      {black, magenta, false, true},  // no red: as much blue; luminance 0.115
      {black, lightGrey, false, true},
  };
  for (const auto& c : cases) {
    const FlashReport r = alternate(c.a, c.b, 5, {wholePicture});
    EXPECT_EQ(r.mostRed > 0, c.red) << int(c.a) << " " << int(c.b);
    EXPECT_EQ(r.mostGeneral > 0, c.general) << int(c.a) << " " << int(c.b);
  }
}

// Only more than a quarter of one 10-degree field (107 x 67 picture pixels) counts.
TEST(Flash, OnlyAreasOfMoreThanAQuarterOfAFieldCount) {
  const int quarter = fieldWidth * fieldHeight / 4;  // 1792
  const struct {
    std::initializer_list<Patch> patches;
    bool flashes;
    const char* what;
  } cases[] = {
      {{{10, 10, 64, quarter}}, false, "a quarter of a field"},
      {{{10, 10, 64, quarter + 1}}, true, "one pixel more"},
      {{{200, 120, 64, quarter + 1}}, true, "one pixel more, elsewhere"},
      {{{0, 0, 30, 1000}, {290, 0, 30, 1000}}, false, "two patches too far apart for one field"},
      {{{0, 0, 30, 1000}, {60, 0, 30, 1000}}, true, "two patches within one field"},
  };
  for (const auto& c : cases) {
    const FlashReport r = alternate(black, white, 5, c.patches);
    EXPECT_EQ(r.mostGeneral > 0, c.flashes) << c.what;
  }
}

// A fade is one change, however small each step: black to light blue and back in steps of at
// most 0.07, two refreshes a step.
TEST(Flash, ChangesFollowTheirDirectionOverSeveralPictures) {
  const std::uint8_t cycle[] = {black, blue, darkGrey, lightBlue, darkGrey, blue};
  FlashAnalyser analyser;
  constexpr int pictures = 60;  // two seconds
  for (int n = 0; n < pictures; ++n) {
    Picture picture;
    picture.pixels.fill(cycle[n % 6]);
    analyser.add(picture, refresh(n * 2));
  }
  const FlashReport r = analyser.report(refresh(pictures * 2));
  // Up and down every 12 refreshes: ten changes in a second.
  EXPECT_EQ(r.mostGeneral, 5);
  EXPECT_EQ(r.seconds.size(), 2u);
}

}  // namespace
}  // namespace vemu::flash
