// The looks: goldens of the crt look, and the properties that make it the period monitor's
// (even lines, deep gaps, kept brightness) and keep it cheap (redrawn where changed only).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "platform/look/canvas.h"
#include "platform/look/crt/parameters.h"
#include "platform/look/look.h"
#include "support/rgb_golden.h"

namespace vemu {
namespace {

std::unique_ptr<Picture> filled(std::uint8_t colour) {
  auto picture = std::make_unique<Picture>();
  picture->pixels.fill(colour);
  return picture;
}

// The 16 colours as bars, a checkerboard of white and black below them, and black elsewhere.
std::unique_ptr<Picture> colourBars() {
  auto picture = filled(0);
  for (int y = 20; y < 100; ++y) {
    for (int x = 0; x < Picture::width; ++x) picture->pixels[y * Picture::width + x] = x / 20;
  }
  for (int y = 120; y < 140; ++y) {
    for (int x = 40; x < 280; ++x) picture->pixels[y * Picture::width + x] = (x + y) % 2 ? 15 : 0;
  }
  return picture;
}

// Thin lines as the intro draws them: one pixel wide, steep and shallow, in a few colours.
std::unique_ptr<Picture> thinLines() {
  auto picture = filled(1);
  for (int i = 0; i < 150; ++i) {
    picture->pixels[(25 + i) * Picture::width + 30 + i / 3] = 15;
    picture->pixels[(100 + i / 4) * Picture::width + 100 + i] = 14;
    picture->pixels[(30 + i / 2) * Picture::width + 160 + i] = 12;
  }
  return picture;
}

struct Output {
  Size size;
  std::vector<std::uint32_t> pixels;
  std::uint32_t at(int x, int y) const {
    return pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size.width) +
                  static_cast<std::size_t>(x)];
  }
  bool rowsEqual(int a, int b) const {
    const auto width = static_cast<std::ptrdiff_t>(size.width);
    return std::equal(pixels.begin() + a * width, pixels.begin() + (a + 1) * width,
                      pixels.begin() + b * width);
  }
};

Output render(const Picture& picture, Look look, Size size, CrtMask mask = CrtMask::aperture) {
  LookRenderer renderer;
  renderer.configure(look, size, mask);
  Output out{size, std::vector<std::uint32_t>(static_cast<std::size_t>(size.width) *
                                              static_cast<std::size_t>(size.height))};
  renderer.render(picture, out.pixels.data(), static_cast<std::size_t>(size.width));
  return out;
}

int channel(std::uint32_t pixel, int shift) {
  return static_cast<int>(pixel >> shift & 0xFF);
}

// The light a row gives off on a screen of the look's output gamma, averaged over its columns.
double rowLight(const Output& out, int y) {
  double sum = 0;
  for (int x = 0; x < out.size.width; ++x) {
    for (const int shift : {16, 8, 0}) sum += std::pow(channel(out.at(x, y), shift) / 255.0, 2.3);
  }
  return sum / (3.0 * out.size.width);
}

TEST(CrtLook, MatchesItsGoldens) {
  struct Case {
    const char* name;
    std::unique_ptr<Picture> (*picture)();
  };
  const Case pictures[] = {{"bars", colourBars}, {"lines", thinLines}};
  // Three rows a line with square pixels; the 4:3 window's 3.6, whose lines the look samples
  // unevenly; a width whose edges blend; and an odd size whose many phases and blend weights
  // are worked out as they are drawn rather than from tables.
  for (const Size size : {Size{640, 600}, Size{960, 720}, Size{700, 600}, Size{641, 601}}) {
    for (const Case& c : pictures) {
      const std::string name = std::string("crt-") + c.name + "-" + std::to_string(size.width) +
                               "x" + std::to_string(size.height);
      test::RgbImage image{size,
                           std::vector<std::uint8_t>(static_cast<std::size_t>(size.width) *
                                                     static_cast<std::size_t>(size.height) * 3)};
      renderLook(*c.picture(), Look::crt, size, image.rgb);
      EXPECT_EQ(test::compareWithRgbGolden(name, image), "");
    }
  }
}

// Whole numbers of rows per line, square and 4:3 pixels.
const Size wholeScales[] = {{320, 600}, {1280, 800}, {1333, 1000}, {1600, 1200}};

TEST(CrtLook, EveryLineHasTheSameRowsAtWholeNumberScales) {
  for (const Size size : wholeScales) {
    const int period = size.height / Picture::height;
    for (const std::uint8_t colour : {7, 8, 15, 4, 9}) {
      const Output out = render(*filled(colour), Look::crt, size);
      SCOPED_TRACE(std::to_string(size.height) + " rows, colour " + std::to_string(colour));
      // The first and last lines have no neighbour beyond them; every other line repeats.
      for (int y = period; y < size.height - 2 * period; ++y) {
        ASSERT_TRUE(out.rowsEqual(y, y + period)) << "row " << y;
      }
      // And within a line the rows differ: the period is a whole line, not less.
      bool varies = false;
      for (int y = period + 1; y < 2 * period; ++y) varies |= !out.rowsEqual(period, y);
      EXPECT_TRUE(varies);
    }
  }
}

TEST(CrtLook, TheGapsBetweenGreyLinesAreDeep) {
  for (const Size size : {Size{320, 600}, Size{1280, 800}, Size{1600, 1200}, Size{960, 720}}) {
    for (const std::uint8_t grey : {7, 8}) {
      const Output out = render(*filled(grey), Look::crt, size);
      double peak = 0, gap = 1e9;
      // Over the rows of a few lines in the middle of the picture.
      for (int y = size.height / 2; y < size.height / 2 + size.height / 40; ++y) {
        peak = std::max(peak, rowLight(out, y));
        gap = std::min(gap, rowLight(out, y));
      }
      EXPECT_LE(gap, 0.5 * peak) << size.height << " rows, colour " << int(grey);
    }
  }
}

TEST(CrtLook, WhiteKeepsItsBrightness) {
  for (const Size size : {Size{320, 600}, Size{800, 600}, Size{960, 720}, Size{1333, 1000},
                          Size{1600, 1200}, Size{1440, 1080}}) {
    const Output out = render(*filled(15), Look::crt, size);
    double sum = 0;
    for (const std::uint32_t pixel : out.pixels) {
      sum += channel(pixel, 16) + channel(pixel, 8) + channel(pixel, 0);
    }
    const double mean = sum / (3.0 * static_cast<double>(out.pixels.size()));
    // Sharp white is 255 everywhere.
    EXPECT_GE(mean, 0.85 * 255) << size.width << " x " << size.height;
  }
}

// Without the mask neighbouring columns of one colour are alike, and each channel gives the
// light the masked columns give on average.
TEST(CrtLook, WithoutTheMaskColumnsAreAlikeAndAsBright) {
  const Size size{1600, 1200};
  for (const std::uint8_t colour : {7, 9, 12, 15}) {
    const Output masked = render(*filled(colour), Look::crt, size);
    const Output plain = render(*filled(colour), Look::crt, size, CrtMask::none);
    SCOPED_TRACE("colour " + std::to_string(colour));
    EXPECT_NE(masked.at(800, 600), masked.at(801, 600));
    for (int y = 600; y < 606; ++y) {
      EXPECT_EQ(plain.at(800, y), plain.at(801, y)) << "row " << y;
      for (const int shift : {16, 8, 0}) {
        const auto light = [&](const Output& out, int x) {
          return std::pow(channel(out.at(x, y), shift) / 255.0, look::gammaOut);
        };
        // The brightest rows clip, which the mean of clipped columns does not show.
        if (std::max(light(masked, 800), light(masked, 801)) >= 1) continue;
        const double maskedMean = (light(masked, 800) + light(masked, 801)) / 2;
        EXPECT_NEAR(light(plain, 800), maskedMean, 0.02) << "row " << y << ", shift " << shift;
      }
    }
  }
}

TEST(CrtLook, IsSharpBelowThreeRowsALine) {
  const auto picture = thinLines();
  for (const Size size : {Size{320, 200}, Size{640, 400}, Size{800, 599}, Size{1280, 480}}) {
    EXPECT_EQ(lookFor(Look::crt, size), Look::sharp);
    EXPECT_EQ(render(*picture, Look::crt, size).pixels, render(*picture, Look::sharp, size).pixels)
        << size.width << " x " << size.height;
  }
  EXPECT_EQ(lookFor(Look::crt, Size{800, 600}), Look::crt);
}

TEST(Looks, APartialRedrawEqualsAFullRender) {
  std::mt19937 random(17);
  const auto coordinate = [&](int end) {
    return std::uniform_int_distribution<int>(0, end - 1)(random);
  };
  const auto before = thinLines();
  for (const Look look : {Look::crt, Look::sharp}) {
    for (const Size size : {Size{960, 720}, Size{1600, 1200}, Size{1000, 601}, Size{700, 500}}) {
      LookRenderer renderer;
      renderer.configure(look, size);
      Output out = render(*before, look, size);
      auto after = std::make_unique<Picture>(*before);
      for (int i = 0; i < 20; ++i) {
        Rect changed{coordinate(Picture::width), coordinate(Picture::height), 0, 0};
        changed.width = 1 + coordinate(Picture::width - changed.x);
        changed.height = 1 + coordinate(Picture::height - changed.y);
        for (int y = changed.y; y < changed.y + changed.height; ++y) {
          for (int x = changed.x; x < changed.x + changed.width; ++x) {
            after->pixels[y * Picture::width + x] = static_cast<std::uint8_t>(coordinate(16));
          }
        }
        const Rect drawn = renderer.render(*after, changed, out.pixels.data(),
                                           static_cast<std::size_t>(size.width));
        EXPECT_FALSE(drawn.empty());
        ASSERT_EQ(out.pixels, render(*after, look, size).pixels)
            << lookName(look) << " at " << size.width << " x " << size.height << ", change " << i;
      }
    }
  }
}

// Changes far apart are drawn as bands of their own, whose output rows may overlap: the canvas
// must still be the full render.
TEST(LookCanvas, ChangesFarApartLeaveThePictureAsAFullRenderDrawsIt) {
  std::mt19937 random(29);
  const auto coordinate = [&](int end) {
    return std::uniform_int_distribution<int>(0, end - 1)(random);
  };
  for (const Look look : {Look::crt, Look::sharp}) {
    for (const Size size : {Size{1066, 800}, Size{1600, 1200}, Size{700, 500}}) {
      LookCanvas canvas;
      auto picture = thinLines();
      canvas.draw(*picture, look, size);
      for (int i = 0; i < 20; ++i) {
        for (int spot = 0; spot < 4; ++spot) {
          const int x = coordinate(Picture::width - 3), y = coordinate(Picture::height - 3);
          for (int dy = 0; dy < 1 + coordinate(3); ++dy) {
            picture->pixels[(y + dy) * Picture::width + x] =
                static_cast<std::uint8_t>(coordinate(16));
          }
        }
        canvas.draw(*picture, look, size);
        const Output expected = render(*picture, look, size);
        ASSERT_TRUE(std::equal(expected.pixels.begin(), expected.pixels.end(), canvas.pixels()))
            << lookName(look) << " at " << size.width << " x " << size.height << ", change " << i;
      }
    }
  }
}

TEST(LookCanvas, KeepsThePictureDrawnAndSaysWhatItDrewAgain) {
  LookCanvas canvas;
  const auto bars = colourBars();
  const auto lines = thinLines();
  auto dotted = std::make_unique<Picture>(*lines);
  dotted->pixels[150 * Picture::width + 100] = 4;
  const Size size{960, 720};
  const auto shows = [&](const Picture& picture, Look look, Size at) {
    const Output expected = render(picture, look, at);
    return std::equal(expected.pixels.begin(), expected.pixels.end(), canvas.pixels());
  };
  EXPECT_EQ(canvas.draw(*bars, Look::crt, size), (Rect{0, 0, 960, 720})) << "nothing drawn yet";
  EXPECT_TRUE(shows(*bars, Look::crt, size));
  EXPECT_TRUE(canvas.draw(*bars, Look::crt, size).empty()) << "the same picture";
  EXPECT_FALSE(canvas.draw(*lines, Look::crt, size).empty());
  EXPECT_TRUE(shows(*lines, Look::crt, size));
  const Rect dot = canvas.draw(*dotted, Look::crt, size);
  EXPECT_TRUE(dot.width < 10 && dot.height < 10) << dot.width << " x " << dot.height;
  EXPECT_TRUE(shows(*dotted, Look::crt, size));
  EXPECT_EQ(canvas.draw(*dotted, Look::sharp, size), (Rect{0, 0, 960, 720})) << "another look";
  EXPECT_TRUE(shows(*dotted, Look::sharp, size));
  // Back to crt, whose painter was kept from before: it draws the new picture whole.
  EXPECT_EQ(canvas.draw(*bars, Look::crt, size), (Rect{0, 0, 960, 720})) << "crt again";
  EXPECT_TRUE(shows(*bars, Look::crt, size));
  EXPECT_EQ(canvas.draw(*dotted, Look::sharp, Size{800, 600}), (Rect{0, 0, 800, 600}));
  canvas.forget();
  EXPECT_EQ(canvas.draw(*dotted, Look::sharp, Size{800, 600}), (Rect{0, 0, 800, 600}));
}

TEST(Looks, NamesAndTheirBuffers) {
  EXPECT_EQ(lookNamed("crt"), Look::crt);
  EXPECT_EQ(lookNamed("sharp"), Look::sharp);
  EXPECT_EQ(lookNamed("CRT"), std::nullopt);
  EXPECT_EQ(lookName(Look::crt), "crt");
  EXPECT_EQ(lookChoices(), "sharp or crt");
  std::vector<std::uint8_t> tooSmall(640 * 600 * 3 - 1);
  EXPECT_THROW(renderLook(*filled(0), Look::crt, Size{640, 600}, tooSmall), std::invalid_argument);
}

// Every row is found by its look and its name, in the usage, and in the look command's turn,
// which goes through all of them and back to the first.
TEST(Looks, EveryRowOfTheTable) {
  ASSERT_FALSE(looks().empty());
  EXPECT_EQ(looks().front().look, Look::sharp) << "the fallback fits everywhere";
  Look look = looks().front().look;
  std::istringstream usage(lookUsage(2));
  for (std::size_t i = 0; i < looks().size(); ++i) {
    const LookRow& row = looks()[i];
    EXPECT_EQ(&lookRow(row.look), &row);
    EXPECT_EQ(lookNamed(row.name), row.look);
    std::string line;
    std::getline(usage, line);
    EXPECT_TRUE(line.starts_with("  " + std::string(row.name) + "  ")) << line;
    EXPECT_TRUE(line.ends_with(row.description)) << line;
    EXPECT_EQ(look, row.look) << "the look command's turn " << i;
    look = nextLook(look);
  }
  EXPECT_EQ(look, looks().front().look) << "after the last, the first again";
}

}  // namespace
}  // namespace vemu
