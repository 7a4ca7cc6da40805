#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/look/sharp/sharp.h"
#include "platform/picture/layout.h"
#include "platform/picture/picture_feed.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/shown_picture.h"
#include "screen/display.h"
#include "screen/palette.h"

namespace vemu {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(WindowLayout, PictureIsTheLargestCentredFourByThreeRectangle) {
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

TEST(WindowLayout, PrescaleIsTheSmallestWholeMultipleCoveringThePicture) {
  struct Case {
    Rect picture;
    Size maxTexture, factors;
  };
  const Case cases[] = {
      {{0, 0, 960, 720}, {16384, 16384}, {3, 4}},  {{100, 0, 800, 600}, {16384, 16384}, {3, 3}},
      {{0, 0, 320, 240}, {16384, 16384}, {1, 2}},  {{0, 0, 2880, 2160}, {16384, 16384}, {9, 11}},
      {{0, 0, 2880, 2160}, {2048, 2048}, {6, 10}}, {{0, 0, 0, 0}, {16384, 16384}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prescaleFactors(c.picture, c.maxTexture), c.factors)
        << c.picture.width << " x " << c.picture.height;
  }
}

std::uint32_t argbOf(int color) {
  const Rgb c = standardPalette[static_cast<std::size_t>(color)];
  return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

TEST(ShownPicture, DrawsAgainOnlyWhenThePictureWouldLookDifferent) {
  constexpr std::int64_t cursorOff = 300'000'000;
  auto display = std::make_unique<Display>();
  display->setMode(Display::Mode::graphics);
  PictureFeed feed;
  const Rect place{0, 0, 960, 720};
  ShownPicture shown;

  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, place)) << "nothing shown yet";
  feed.refresh(*display, cursorOff);
  EXPECT_FALSE(shown.change(feed, place));
  display->writePage(0).set(45, 38, 9);
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, place)) << "a pixel";
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, Rect{100, 0, 800, 600})) << "the window's size";
  shown.forget();
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, Rect{100, 0, 800, 600})) << "contents lost";
  feed.refresh(*display, cursorOff);
  EXPECT_FALSE(shown.change(feed, Rect{100, 0, 800, 600}));
}

TEST(SharpScaler, AWholeMultipleIsSharpEverywhere) {
  const auto taps = SharpScaler::taps(960, 320, 3);
  for (int x = 0; x < 960; ++x) {
    const auto& tap = taps[static_cast<std::size_t>(x)];
    EXPECT_EQ(tap.a, x / 3) << x;
    EXPECT_EQ(tap.weight, 0u) << x;
  }
}

TEST(SharpScaler, BetweenLogicalPixelsAtMostOneBlendedRow) {
  // 200 rows enlarged 4 times to 800, then to 720: output row 3 samples the enlarged picture
  // at 3.5 * 800 / 720 - 0.5 = 3.389, between enlarged rows 3 (row 0) and 4 (row 1).
  const auto taps = SharpScaler::taps(720, 200, 4);
  EXPECT_EQ(taps[2].a, 0);
  EXPECT_EQ(taps[2].weight, 0u);
  EXPECT_EQ(taps[3].a, 0);
  EXPECT_EQ(taps[3].b, 1);
  EXPECT_EQ(taps[3].weight, 100u);  // 0.389 * 256
  EXPECT_EQ(taps[4].a, 1);
  EXPECT_EQ(taps[4].weight, 0u);
  for (int y = 0; y < 200; ++y) {
    const int centre = static_cast<int>((y + 0.5) * 3.6);
    EXPECT_EQ(taps[static_cast<std::size_t>(centre)].a, y) << y;
    EXPECT_EQ(taps[static_cast<std::size_t>(centre)].weight, 0u) << y;
  }
  for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
    const bool solid = taps[i].b == taps[i].a && taps[i].weight == 0;
    ASSERT_TRUE(solid || (taps[i].b == taps[i].a + 1 && taps[i].weight > 0)) << i;
    ASSERT_LE(taps[i].a, taps[i + 1].a) << i;
    if (!solid) {
      ASSERT_EQ(taps[i + 1].a, taps[i].b) << "a blend leads to the next pixel: " << i;
    }
  }
}

std::uint32_t blendReference(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  std::uint32_t result = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    result |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return result;
}

// Every output pixel straight from the taps: blended along the row, then between rows.
std::vector<std::uint32_t> scaleReference(const Picture& picture, Size size) {
  const Size f = prescaleFactors(Rect{0, 0, size.width, size.height}, Size{1 << 20, 1 << 20});
  const auto columns = SharpScaler::taps(size.width, Display::width, f.width);
  const auto rows = SharpScaler::taps(size.height, Display::height, f.height);
  const auto color = [&](int x, int y) { return argbOf(picture.row(y)[x]); };
  const auto alongRow = [&](const SharpScaler::Tap& column, int y) {
    return blendReference(color(column.a, y), color(column.b, y), column.weight);
  };
  std::vector<std::uint32_t> out;
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      out.push_back(blendReference(alongRow(column, row.a), alongRow(column, row.b), row.weight));
    }
  }
  return out;
}

TEST(SharpScaler, DrawsWhatTheTapsSayAtEverySize) {
  auto picture = std::make_unique<Picture>();
  std::mt19937 random(7);
  for (auto& pixel : picture->pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  // Runs of equal pixels and of equal rows, as pictures have, between the noise.
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    if (i % 7 == 1 || i % 7 == 2) picture->pixels[i] = picture->pixels[i - 1];
  }
  for (int y = 0; y + 1 < Display::height; y += 5) {
    std::copy_n(picture->pixels.begin() + y * Display::width, Display::width,
                picture->pixels.begin() + (y + 1) * Display::width);
  }

  SharpScaler scaler;
  for (const Size size : {Size{960, 720}, Size{800, 600}, Size{1000, 750}, Size{333, 250},
                          Size{1440, 1080}, Size{320, 240}}) {
    scaler.resize(size, CrtMask::none);
    const auto pitch = static_cast<std::size_t>(size.width) + 5;
    std::vector<std::uint32_t> out(pitch * static_cast<std::size_t>(size.height), 0x12345678u);
    scaler.render(*picture, out.data(), pitch);

    const auto expected = scaleReference(*picture, size);
    int wrong = 0, padding = 0;
    for (int y = 0; y < size.height; ++y) {
      for (int x = 0; x < size.width + 5; ++x) {
        const std::uint32_t got =
            out[static_cast<std::size_t>(y) * pitch + static_cast<std::size_t>(x)];
        if (x >= size.width) {
          padding += got != 0x12345678u;
        } else {
          wrong += got != expected[static_cast<std::size_t>(y * size.width + x)];
        }
      }
    }
    EXPECT_EQ(wrong, 0) << size.width << " x " << size.height;
    EXPECT_EQ(padding, 0) << size.width << " x " << size.height;
  }
}

TEST(FramePacer, TrustsAVsyncThatWaitsForTheRefresh) {
  FramePacer pacer(true);
  Clock::time_point t{};
  for (int i = 0; i < 10; ++i, t += 16ms) EXPECT_FALSE(pacer.frameShown(t)) << i;
  EXPECT_TRUE(pacer.pacedByVsync());
}

TEST(FramePacer, SleepsToSixtyHertzWhenPresentsReturnAtOnce) {
  FramePacer pacer(true);
  const Clock::time_point start{};
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pacer.frameShown(start + i * 1ms)) << i;
  const auto fourth = start + 3ms;
  EXPECT_EQ(pacer.frameShown(fourth), fourth + FramePacer::sixtyHertz)
      << "three quick presents in a row after the first: they do not wait for the refresh";
  EXPECT_FALSE(pacer.pacedByVsync());
}

TEST(FramePacer, DeadlinesKeepTheirGridAndStartAgainAfterALateFrame) {
  FramePacer pacer(false);
  const Clock::time_point start{};
  const auto period = FramePacer::sixtyHertz;
  EXPECT_EQ(pacer.frameShown(start), start + period);
  EXPECT_EQ(pacer.frameShown(start + period + 3ms), start + 2 * period) << "on the grid";
  EXPECT_EQ(pacer.frameSkipped(start + 2 * period + 1ms), start + 3 * period);
  const auto late = start + 5 * period;
  EXPECT_EQ(pacer.frameShown(late), late + period) << "a new grid from the late frame";
}

TEST(FramePacer, ARefreshWithoutAPresentSleepsEvenWithVsync) {
  FramePacer pacer(true, 10ms);
  const Clock::time_point start{};
  EXPECT_FALSE(pacer.frameShown(start));
  EXPECT_EQ(pacer.frameSkipped(start + 1ms), start + 10ms) << "one refresh after the last";
  EXPECT_EQ(pacer.frameSkipped(start + 10ms), start + 20ms);
  EXPECT_TRUE(pacer.pacedByVsync());
}

}  // namespace
}  // namespace vemu
