/*
 * Checks the conversion of RGB pixels to BT.709 TV range planes in which each 2 x 2 block shares
 * one cb and one cr. Small pictures go through rgbToYuv420 and are compared with known codes, or
 * decoded back to RGB to measure the error. The later tests compare the converter with itself: a
 * band against the whole picture, a picture against its single blocks, and blocksToYuv420 against
 * the pixels its colour numbers stand for.
 */
#include "platform/video/yuv.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include "screen/palette.h"

namespace vemu::video {
namespace {

struct Yuv {
  int y, cb, cr;
};

// A 2 x 2 picture (top row a b, bottom row a b) through the conversion.
std::array<Yuv, 2> convertPair(Rgb a, Rgb b) {
  const std::uint8_t rgb[12] = {a.r, a.g, a.b, b.r, b.g, b.b, a.r, a.g, a.b, b.r, b.g, b.b};
  std::uint8_t y[4], cb, cr;
  // Strides follow the planes: 6 bytes for a row of two RGB pixels, 2 for luma, 1 for each chroma
  // plane.
  rgbToYuv420(rgb, 6, 2, 2, {y, &cb, &cr, 2, 1, 1});
  // Both rows hold the same pixels, so their luma must agree, and the top row can speak for both.
  EXPECT_EQ(y[0], y[2]);
  EXPECT_EQ(y[1], y[3]);
  return {Yuv{y[0], cb, cr}, Yuv{y[1], cb, cr}};
}

// BT.709 TV range back to RGB, clipped, as a decoder that repeats each chroma sample over its
// block.
std::array<double, 3> decode(Yuv p) {
  // Red's codes 63, 102, 240 give y 54.7, cb -29.6 and cr 127.5, so about 255.5, 0.6 and -0.2
  // before clipping, and 255, 0.6 and 0 after it.
  const double y = (p.y - 16) * 255.0 / 219, cb = (p.cb - 128) * 255.0 / 224,
               cr = (p.cr - 128) * 255.0 / 224;
  const auto clip = [](double v) { return std::clamp(v, 0.0, 255.0); };
  return {clip(y + 1.5748 * cr), clip(y - 0.1873 * cb - 0.4681 * cr), clip(y + 1.8556 * cb)};
}

// Sums the squares over the three channels after clipping, so an overshoot that a decoder would
// cut off costs nothing.
double squaredError(Yuv p, Rgb want) {
  const auto got = decode(p);
  const double want3[3] = {double(want.r), double(want.g), double(want.b)};
  double sum = 0;
  for (int c = 0; c < 3; ++c) {
    const double d = got[c] - want3[c];
    sum += d * d;
  }
  return sum;
}

TEST(Yuv, KnownColoursGetBt709TvRangeCodes) {
  // Greys keep both chroma codes at 128, and their luma is 16 + value * 219 / 255: for 170 that is
  // 16 + 146 = 162.
  const struct {
    Rgb rgb;
    Yuv yuv;
  } cases[] = {{{0, 0, 0}, {16, 128, 128}},   {{255, 255, 255}, {235, 128, 128}},
               {{255, 0, 0}, {63, 102, 240}}, {{0, 255, 0}, {173, 42, 26}},
               {{0, 0, 255}, {32, 240, 118}}, {{170, 170, 170}, {162, 128, 128}}};
  for (const auto& c : cases) {
    const Yuv got = convertPair(c.rgb, c.rgb)[0];
    EXPECT_EQ(got.y, c.yuv.y) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(got.cb, c.yuv.cb) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
    EXPECT_EQ(got.cr, c.yuv.cr) << int(c.rgb.r) << "," << int(c.rgb.g) << "," << int(c.rgb.b);
  }
}

TEST(Yuv, EveryPaletteColourComesBackWithinOneStep) {
  for (const Rgb colour : standardPalette) {
    const auto got = decode(convertPair(colour, colour)[0]);
    // Rounding to whole codes loses a little, so an exact return cannot be asked for.
    EXPECT_NEAR(got[0], colour.r, 1.0);
    EXPECT_NEAR(got[1], colour.g, 1.0);
    EXPECT_NEAR(got[2], colour.b, 1.0);
  }
}

// Two colours sharing one chroma sample: each pixel's luma makes up for the chroma it shares,
// so the pair comes back nearer than with each colour's own luma.
TEST(Yuv, LumaOfPixelsSharingChromaIsTheNearest) {
  for (const Rgb a : standardPalette) {
    for (const Rgb b : standardPalette) {
      const auto pair = convertPair(a, b);
      const Yuv ownA = convertPair(a, a)[0], ownB = convertPair(b, b)[0];
      const double compensated = squaredError(pair[0], a) + squaredError(pair[1], b);
      // The pair's shared chroma with the luma each colour gets when alone: what a converter would
      // give that ignored the sharing.
      const double own = squaredError({ownA.y, pair[0].cb, pair[0].cr}, a) +
                         squaredError({ownB.y, pair[1].cb, pair[1].cr}, b);
      // The margin absorbs floating-point noise where both sums are in effect equal, as when a and
      // b are the same colour.
      EXPECT_LE(compensated, own + 1e-9);
      // Here one cb has to stand for two different blues, so adjusting the luma must bring a real
      // gain, not just a tie.
      if (a.b != b.b && a.r == b.r && a.g == b.g) {
        EXPECT_LT(compensated, own);
      }
    }
  }
}

// Only the rows asked for are written: a band converts as it does inside the whole picture.
TEST(Yuv, ABandOfRowsConvertsAsInTheWholePicture) {
  constexpr int width = 8, height = 6;
  std::vector<std::uint8_t> rgb(width * height * 3);
  // 37 is odd and the buffer has only 144 bytes, so no two bytes are equal, and a row or channel
  // taken from the wrong place shows up.
  for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = static_cast<std::uint8_t>(i * 37 % 256);
  std::vector<std::uint8_t> y(width * height), cb(width * height / 4), cr(width * height / 4);
  rgbToYuv420(rgb.data(), width * 3, width, height,
              {y.data(), cb.data(), cr.data(), width, width / 2, width / 2});
  std::vector<std::uint8_t> y2(y.size(), 0), cb2(cb.size(), 0), cr2(cr.size(), 0);
  // The band is rows 2 and 3: it starts 48 bytes into the RGB, 16 into the luma and 4 into each
  // chroma plane. It must start on an even row, or its pairs of rows would not be those of the
  // whole picture.
  rgbToYuv420(rgb.data() + 2 * width * 3, width * 3, width, 2,
              {y2.data() + 2 * width, cb2.data() + width / 2, cr2.data() + width / 2, width,
               width / 2, width / 2});
  for (int i = 0; i < width * height; ++i) {
    // The planes began as zeros, so a zero outside the band means that nothing was written there.
    EXPECT_EQ(y2[i], (i / width == 2 || i / width == 3) ? y[i] : 0) << i;
  }
  for (int i = 0; i < width * height / 4; ++i) {
    // Chroma rows are 4 samples wide, so the band owns samples 4 to 7.
    EXPECT_EQ(cb2[i], i / (width / 2) == 1 ? cb[i] : 0) << i;
    EXPECT_EQ(cr2[i], i / (width / 2) == 1 ? cr[i] : 0) << i;
  }
}

// Runs of like blocks, as enlarged pixels give, convert as each block does on its own.
TEST(Yuv, LikeBlocksConvertAsEachOnItsOwn) {
  constexpr int width = 40, height = 4;
  std::vector<std::uint8_t> rgb(width * height * 3);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // Runs of 5 columns (odd, so some pairs straddle two runs), a colour per run and row.
      const Rgb c = standardPalette[static_cast<std::size_t>((x / 5 * 7 + y * 3) % 16)];
      std::uint8_t* p = &rgb[static_cast<std::size_t>((y * width + x) * 3)];
      p[0] = c.r, p[1] = c.g, p[2] = c.b;
    }
  }
  std::vector<std::uint8_t> y(width * height), cb(width * height / 4), cr(width * height / 4);
  rgbToYuv420(rgb.data(), width * 3, width, height,
              {y.data(), cb.data(), cr.data(), width, width / 2, width / 2});
  for (int by = 0; by < height; by += 2) {
    for (int bx = 0; bx < width; bx += 2) {
      std::uint8_t block[12], ownY[4], ownCb, ownCr;
      for (int row = 0; row < 2; ++row) {
        // Copies two pixels, 6 bytes, from each of two rows, which packs the block into a 2 x 2
        // picture of its own.
        std::copy_n(&rgb[static_cast<std::size_t>(((by + row) * width + bx) * 3)], 6,
                    block + 6 * row);
      }
      rgbToYuv420(block, 6, 2, 2, {ownY, &ownCb, &ownCr, 2, 1, 1});
      const auto at = [&](int dy, int dx) { return y[(by + dy) * width + bx + dx]; };
      // The outer parentheses keep the macro from splitting the arrays at their commas.
      EXPECT_EQ((std::array{at(0, 0), at(0, 1), at(1, 0), at(1, 1)}),
                (std::array{ownY[0], ownY[1], ownY[2], ownY[3]}))
          << bx << ", " << by;
      // Evaluated from left to right, and exact because the width is even: the block at bx 4, by 2
      // has sample 1 * 40 / 2 + 2 = 22.
      EXPECT_EQ(cb[by / 2 * width / 2 + bx / 2], ownCb) << bx << ", " << by;
      EXPECT_EQ(cr[by / 2 * width / 2 + bx / 2], ownCr) << bx << ", " << by;
    }
  }
}

// Colour numbers in even blocks convert straight to the planes their pixels would give.
TEST(Yuv, EvenBlocksOfColourNumbersConvertAsTheirPixels) {
  constexpr int columns = 32, rows = 20;
  std::array<std::array<std::uint8_t, 3>, 16> palette{};
  for (std::size_t i = 0; i < 16; ++i) {
    palette[i] = {standardPalette[i].r, standardPalette[i].g, standardPalette[i].b};
  }
  std::vector<std::uint8_t> numbers(columns * rows);
  for (std::size_t i = 0; i < numbers.size(); ++i) numbers[i] = std::uint8_t((i * 7 + i / 5) % 16);
  // Even in both directions, so every 2 x 2 chroma block lies within a single colour number.
  const struct { int across, down; } blocks[] = {{2, 2}, {10, 12}, {4, 2}, {2, 6}};
  for (const auto& b : blocks) {
    const int width = columns * b.across, height = rows * b.down;
    std::vector<std::uint8_t> rgb(std::size_t(width * height * 3));
    for (int y = 0; y < height; ++y) {
      for (int x = 0; x < width; ++x) {
        // Maps a pixel back to its number: with blocks of 10 x 12, the pixel at x 25, y 13 is in
        // column 2 of row 1, number 34.
        const auto& c = palette[numbers[std::size_t(y / b.down * columns + x / b.across)]];
        std::copy(c.begin(), c.end(), &rgb[std::size_t((y * width + x) * 3)]);
      }
    }
    // Lays the planes end to end in one buffer: for 64 x 40 pixels, luma at 0, cb at 2560, cr at
    // 3200, 3840 bytes in all. The buffer is sized before its address is taken, since assign may
    // move it.
    const auto planes = [&](std::vector<std::uint8_t>& all) {
      all.assign(std::size_t(width * height * 3 / 2), 0);
      std::uint8_t* y = all.data();
      return Yuv420Planes{y,     y + width * height, y + width * height * 5 / 4,
                          width, width / 2,          width / 2};
    };
    std::vector<std::uint8_t> fromPixels, fromNumbers;
    rgbToYuv420(rgb.data(), width * 3, width, height, planes(fromPixels));
    blocksToYuv420(numbers.data(), columns, rows, width, height, palette, planes(fromNumbers));
    // One comparison covers luma and both chroma planes, as they share the buffer.
    EXPECT_EQ(fromNumbers, fromPixels) << b.across << " x " << b.down;
  }
}

}  // namespace
}  // namespace vemu::video
