#include "platform/flash/flash_analyser.h"
#include "platform/flash/viewing.h"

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

// A whole picture that turns white and black again every `period` refreshes of the run, for
// `seconds` of the run, as a viewer sees it at `speed` in `look`.
FlashReport viewed(int period, double speed, Look look, int seconds = 8) {
  ViewedRun run({speed, look, 60});
  for (int n = 0; n < seconds * 60; ++n) {
    Picture picture;
    picture.pixels.fill((n / (period / 2)) % 2 ? white : black);
    run.picture(picture, refresh(n), n % (period / 2) == 0);
  }
  return run.report(refresh(seconds * 60));
}

// Faster play brings flashes closer together: 1.25 flashes a second in the run are five a
// second at 4x, and at 0.25x no two changes come within a second.
TEST(Viewing, SpeedDividesTheTimeBetweenFlashes) {
  const struct {
    int period;  // refreshes of the run from one flash to the next
    double speed;
    int flashes;
    std::size_t seconds;  // of the viewer
  } cases[] = {
      {48, 1, 1, 8}, {48, 4, 5, 2},     {48, 2, 2, 4},    {48, 0.25, 0, 32},
      {20, 1, 3, 8}, {20, 0.25, 1, 32}, {12, 0.5, 2, 16},
  };
  for (const Look look : {Look::sharp, Look::crt}) {
    for (const auto& c : cases) {
      const FlashReport r = viewed(c.period, c.speed, look);
      EXPECT_EQ(r.mostGeneral, c.flashes) << c.period << " at " << c.speed << "x";
      EXPECT_EQ(r.passes(), c.flashes <= allowedFlashes) << c.period << " at " << c.speed;
      EXPECT_EQ(r.seconds.size(), c.seconds) << c.period << " at " << c.speed;
    }
  }
}

// At 4x the viewer sees every fourth picture of the run: a flash the run shows for a single
// refresh may be seen or not, by where it falls, but never more often than the run has it.
TEST(Viewing, FastPlayShowsOnlyThePicturesAtItsRefreshes) {
  for (const int phase : {0, 1, 2, 3}) {
    ViewedRun run({4, Look::sharp, 60});
    for (int n = 0; n < 240; ++n) {
      Picture picture;
      const bool flash = n % 8 == phase;  // one refresh in eight: 7.5 flashes a second
      picture.pixels.fill(flash ? white : black);
      run.picture(picture, refresh(n), true);
    }
    const FlashReport r = run.report(refresh(240));
    // Every other refresh of the viewer's last second white: 59 changes.
    EXPECT_EQ(r.mostGeneral, phase == 0 ? 29 : 0) << "phase " << phase;
  }
}

// The crt look spreads a line's light onto its neighbours and keeps its brightness: a picture
// of alternate white and black lines averages to a grey without stripes, while sharp sees
// 200 bars.
TEST(Viewing, TheCrtLookIsSeenAsTheLightOfEachPixelsCell) {
  Picture lines;
  for (int y = 0; y < Picture::height; ++y) {
    std::fill_n(lines.pixels.begin() + y * Picture::width, Picture::width, y % 2 ? white : black);
  }
  LookLights sharp(Look::sharp), crt(Look::crt);
  const auto s = sharp.of(lines);
  EXPECT_FLOAT_EQ(s[0].luminance, 0);
  EXPECT_FLOAT_EQ(s[Picture::width].luminance, 1);
  const auto c = crt.of(lines);
  const std::size_t middle = 100 * Picture::width + 160;
  EXPECT_GT(c[middle].luminance, 0.05);  // a black line lit by the white ones beside it
  EXPECT_LT(c[middle + Picture::width].luminance, 0.95);
  Picture white_;
  white_.pixels.fill(white);
  EXPECT_GT(crt.of(white_)[middle].luminance, 0.85);
}

// One pixel's changes are counted over the last second whatever their area: every fifth column
// flickering never fills a quarter of a field, yet a fifth of the picture flashes.
TEST(Flash, PixelsThatChangeTooOftenAreCountedWhateverTheirArea) {
  const struct {
    int every;  // refreshes between changes
    int changes;
    bool overLimit;
  } cases[] = {{10, 6, false}, {8, 8, true}, {2, 30, true}};
  for (const auto& c : cases) {
    FlashAnalyser analyser;
    for (int n = 0; n < 120; ++n) {
      Picture picture;
      for (int y = 0; y < Picture::height; ++y) {
        for (int x = 0; x < Picture::width; ++x) {
          const bool on = x % 5 == 0 && (n / c.every) % 2 == 1;
          picture.pixels[std::size_t(y * Picture::width + x)] = on ? white : black;
        }
      }
      analyser.add(picture, refresh(n));
    }
    const FlashReport r = analyser.report(refresh(120));
    EXPECT_EQ(r.mostGeneral, 0) << "every " << c.every;
    EXPECT_EQ(r.seconds[1].mostPixelChanges, c.changes) << "every " << c.every;
    EXPECT_EQ(r.seconds[1].pixelsOverLimit, c.overLimit ? 0.2 : 0.0) << "every " << c.every;
  }
}

// Stripes: bars of one width in light and dark, standing more than half a second on more than
// a quarter of the picture.
TEST(Flash, StandingStripesArePatterns) {
  const struct {
    int bar;   // width of each bar
    int rows;  // how far down they reach
    std::uint8_t a, b;
    int refreshes;  // how long they stand
    bool pattern;
    const char* what;
  } cases[] = {
      {4, 200, black, white, 60, true, "the whole picture for a second"},
      {4, 200, black, white, 30, false, "for half a second only"},
      {4, 40, black, white, 60, false, "a fifth of the picture"},
      {4, 60, black, white, 60, true, "more than a quarter"},
      {4, 200, black, darkGrey, 60, false, "too little contrast"},
      {32, 200, black, white, 60, false, "five bars, not five pairs"},
      {30, 200, black, white, 60, true, "five and a half pairs of wide bars"},
      {2, 200, white, lightCyan, 60, false, "both sides brighter than 0.8"},
  };
  for (const auto& c : cases) {
    FlashAnalyser analyser;
    Picture stripes;
    for (int y = 0; y < c.rows; ++y) {
      for (int x = 0; x < Picture::width; ++x) {
        stripes.pixels[std::size_t(y * Picture::width + x)] = (x / c.bar) % 2 ? c.b : c.a;
      }
    }
    analyser.add(Picture{}, 0);
    analyser.add(stripes, refresh(1));
    analyser.add(Picture{}, refresh(1 + c.refreshes));
    const FlashReport r = analyser.report(refresh(120));
    ASSERT_EQ(r.patterns.size(), c.pattern ? 1u : 0u) << c.what;
    if (!c.pattern) continue;
    EXPECT_EQ(r.patterns[0].start, refresh(1)) << c.what;
    EXPECT_EQ(r.patterns[0].end, refresh(1 + c.refreshes)) << c.what;
    // The last bar, whose far edge is not seen, is not counted.
    EXPECT_NEAR(r.patterns[0].share, c.rows / 200.0, 0.07) << c.what;
  }
}

}  // namespace
}  // namespace vemu::flash
