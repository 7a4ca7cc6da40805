// The sharp look: each output pixel one logical pixel, or a blend of two neighbours where an
// output size is no whole multiple, drawn as its taps say.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/look/sharp/sharp.h"
#include "platform/picture/picture.h"
#include "screen/display.h"
#include "support/argb.h"

namespace vemu {
namespace {

using test::argbOf;

// A factor is the picture's size over the logical size, rounded up. 960 / 320 is exactly 3, while
// 720 / 200 = 3.6 gives 4, and 2160 / 200 = 10.8 gives 11. An empty picture still gets a factor of
// 1 each way, not 0.
TEST(SharpScaler, PrescaleIsTheSmallestWholeMultipleCoveringThePicture) {
  struct Case {
    Size picture, factors;
  };
  const Case cases[] = {
      {{960, 720}, {3, 4}}, {{800, 600}, {3, 3}},    {{320, 240}, {1, 2}},
      {{640, 400}, {2, 2}}, {{2880, 2160}, {9, 11}}, {{0, 0}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(SharpScaler::prescaleFactors(c.picture), c.factors)
        << c.picture.width << " x " << c.picture.height;
  }
}

TEST(SharpScaler, AWholeMultipleIsSharpEverywhere) {
  // The arguments are the output size, the count of logical pixels and the prescale factor. 320 *
  // 3 = 960, so the enlarged picture already has the output's size and no tap falls between two
  // samples.
  const auto taps = SharpScaler::taps(960, 320, 3);
  for (int x = 0; x < 960; ++x) {
    const auto& tap = taps[static_cast<std::size_t>(x)];
    EXPECT_EQ(tap.a, x / 3) << x;
    EXPECT_EQ(tap.weight, 0u) << x;
  }
}

// Only the step down from the enlarged picture can blend. Output row 4 samples at 4.5 * 800 / 720
// - 0.5 = 4.5, halfway between enlarged rows 4 and 5, yet both are copies of row 1, so its weight
// is 0.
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
    // A logical row is 720 / 200 = 3.6 output rows high. The middle of row 1 is at 1.5 * 3.6 =
    // 5.4, in output row 5, which must show row 1 unmixed.
    const int centre = static_cast<int>((y + 0.5) * 3.6);
    EXPECT_EQ(taps[static_cast<std::size_t>(centre)].a, y) << y;
    EXPECT_EQ(taps[static_cast<std::size_t>(centre)].weight, 0u) << y;
  }
  for (std::size_t i = 0; i + 1 < taps.size(); ++i) {
    // A tap without a blend has b equal to a as well as weight 0; a blend reaches one pixel on and
    // has some weight.
    const bool solid = taps[i].b == taps[i].a && taps[i].weight == 0;
    ASSERT_TRUE(solid || (taps[i].b == taps[i].a + 1 && taps[i].weight > 0)) << i;
    ASSERT_LE(taps[i].a, taps[i + 1].a) << i;
    if (!solid) {
      // As the tap after a blend starts from the blend's second pixel, two blends of the same pair
      // can't follow each other.
      ASSERT_EQ(taps[i + 1].a, taps[i].b) << "a blend leads to the next pixel: " << i;
    }
  }
}

std::uint32_t blendReference(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  std::uint32_t result = 0xFF000000u;
  for (int shift : {0, 8, 16}) {
    const std::uint32_t ca = (a >> shift) & 0xFF, cb = (b >> shift) & 0xFF;
    // Weight is the share of b in 256ths, and 128 rounds to the nearest value: from 0 to 255 at
    // weight 100 gives (25500 + 128) >> 8 = 100. Weight 0 gives back a exactly.
    result |= ((ca * (256 - weight) + cb * weight + 128) >> 8) << shift;
  }
  return result;
}

// Every output pixel straight from the taps: blended along the row, then between rows.
std::vector<std::uint32_t> scaleReference(const Picture& picture, Size size) {
  const Size f = SharpScaler::prescaleFactors(size);
  const auto columns = SharpScaler::taps(size.width, Display::width, f.width);
  const auto rows = SharpScaler::taps(size.height, Display::height, f.height);
  const auto color = [&](int x, int y) { return argbOf(picture.row(y)[x]); };
  const auto alongRow = [&](const SharpScaler::Tap& column, int y) {
    return blendReference(color(column.a, y), color(column.b, y), column.weight);
  };
  std::vector<std::uint32_t> out;
  for (const auto& row : rows) {
    for (const auto& column : columns) {
      // Each blend rounds to 8 bits, so the order counts: blending between rows first could differ
      // in the last bit, and the test compares exactly.
      out.push_back(blendReference(alongRow(column, row.a), alongRow(column, row.b), row.weight));
    }
  }
  return out;
}

TEST(SharpScaler, DrawsWhatTheTapsSayAtEverySize) {
  auto picture = std::make_unique<Picture>();
  // A fixed seed makes the same noise in each run, so a failure can be repeated.
  std::mt19937 random(7);
  for (auto& pixel : picture->pixels) pixel = static_cast<std::uint8_t>(random() % 16);
  // Runs of equal pixels and of equal rows, as pictures have, between the noise.
  for (std::size_t i = 0; i < picture->pixels.size(); ++i) {
    // Going upwards, the copy at remainder 1 is passed on to remainder 2, which makes runs of
    // three. 320 is no multiple of 7, so the runs start at other columns in the next row.
    if (i % 7 == 1 || i % 7 == 2) picture->pixels[i] = picture->pixels[i - 1];
  }
  for (int y = 0; y + 1 < Display::height; y += 5) {
    std::copy_n(picture->pixels.begin() + y * Display::width, Display::width,
                picture->pixels.begin() + (y + 1) * Display::width);
  }

  // One scaler takes all the sizes, up and down, so anything left from the size before would show
  // as wrong pixels.
  SharpScaler scaler;
  for (const Size size : {Size{960, 720}, Size{800, 600}, Size{1000, 750}, Size{333, 250},
                          Size{1440, 1080}, Size{320, 240}}) {
    scaler.resize(size, CrtMask::none);
    // The pitch counts pixels, not bytes. The five spare ones after each row show whether the
    // scaler writes past the width.
    const auto pitch = static_cast<std::size_t>(size.width) + 5;
    // The fill's top byte is 0x12 and the reference's is 0xFF, so a pixel left undrawn can't pass
    // for a right one.
    std::vector<std::uint32_t> out(pitch * static_cast<std::size_t>(size.height), 0x12345678u);
    scaler.render(*picture, out.data(), pitch);

    const auto expected = scaleReference(*picture, size);
    // Counting the differences gives one message per size instead of one per pixel.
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

}  // namespace
}  // namespace vemu
