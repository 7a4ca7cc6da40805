#include "platform/video/yuv.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace vemu::video {

namespace {

// BT.709's luma weights.
constexpr double kr = 0.2126;
constexpr double kb = 0.0722;
constexpr double kg = 1 - kr - kb;
// TV range: luma spans 219 steps from 16, chroma 224 steps around 128.
constexpr double lumaSpan = 219.0 / 255;
constexpr double chromaSpan = 224.0 / 255;

// Coefficients in 16 fractional bits, rounded at compile time: integer arithmetic from there.
constexpr int fractionBits = 16;
constexpr int fixed(double v) {
  const double scaled = v * (1 << fractionBits);
  return static_cast<int>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}

// Chroma of one pixel from its RGB.
constexpr int cbR = fixed(chromaSpan * -kr / (2 * (1 - kb)));
constexpr int cbG = fixed(chromaSpan * -kg / (2 * (1 - kb)));
constexpr int cbB = fixed(chromaSpan * 0.5);
constexpr int crR = fixed(chromaSpan * 0.5);
constexpr int crG = fixed(chromaSpan * -kg / (2 * (1 - kr)));
constexpr int crB = fixed(chromaSpan * -kb / (2 * (1 - kr)));

// A decoder turns (Y, Cb, Cr) into RGB as Y's part, the same in all three channels, plus a part
// of chroma alone that differs by channel. For a given chroma, the luma whose RGB lies nearest
// to a colour (least squares over the three channels) gives the channels' mean minus the mean
// of that chroma part: these are the factors of (R + G + B), (Cb - 128) and (Cr - 128).
constexpr double crToR = 2 * (1 - kr) / chromaSpan;
constexpr double cbToB = 2 * (1 - kb) / chromaSpan;
constexpr double cbToG = -cbToB * kb / kg;
constexpr double crToG = -crToR * kr / kg;
constexpr int lumaPerSum = fixed(lumaSpan / 3);
constexpr int lumaPerCb = fixed(lumaSpan / 3 * (cbToB + cbToG));
constexpr int lumaPerCr = fixed(lumaSpan / 3 * (crToR + crToG));

constexpr int half = 1 << (fractionBits - 1);

// The decoder's side, to weigh candidate lumas: RGB from luma and chroma codes.
constexpr int rgbPerLuma = fixed(1 / lumaSpan);
constexpr int rPerCr = fixed(crToR);
constexpr int gPerCb = fixed(cbToG);
constexpr int gPerCr = fixed(crToG);
constexpr int bPerCb = fixed(cbToB);

// How far the colour that (luma, chroma) decodes to, clipped as a decoder clips it, lies from
// `rgb`: the sum of squares over the channels, in whole steps.
int decodedError(int luma, int dCb, int dCr, const std::uint8_t* rgb) {
  const int base = rgbPerLuma * (luma - 16);
  const int channels[3] = {base + rPerCr * dCr, base + gPerCb * dCb + gPerCr * dCr,
                           base + bPerCb * dCb};
  int sum = 0;
  for (int c = 0; c < 3; ++c) {
    const int d = std::clamp((channels[c] + half) >> fractionBits, 0, 255) - rgb[c];
    sum += d * d;
  }
  return sum;
}

constexpr int yR = fixed(lumaSpan * kr);
constexpr int yG = fixed(lumaSpan * kg);
constexpr int yB = fixed(lumaSpan * kb);

std::uint8_t clampTo(int v, int low, int high) {
  return static_cast<std::uint8_t>(std::clamp(v, low, high));
}

// Rounds a sum of four pixels' chroma, in fixed point, to their mean, halves up.
int meanOfFour(int sum) {
  return (sum + (half << 2)) >> (fractionBits + 2);
}

void convertBlock(const std::uint8_t* top, const std::uint8_t* bottom, std::uint8_t* yTop,
                  std::uint8_t* yBottom, std::uint8_t* cb, std::uint8_t* cr) {
  const std::uint8_t* pixels[4] = {top, top + 3, bottom, bottom + 3};
  int sumR = 0, sumG = 0, sumB = 0;
  for (const std::uint8_t* p : pixels) {
    sumR += p[0];
    sumG += p[1];
    sumB += p[2];
  }
  const int dCb = meanOfFour(cbR * sumR + cbG * sumG + cbB * sumB);
  const int dCr = meanOfFour(crR * sumR + crG * sumG + crB * sumB);
  *cb = clampTo(128 + dCb, 16, 240);
  *cr = clampTo(128 + dCr, 16, 240);
  const int chromaPart = lumaPerCb * (*cb - 128) + lumaPerCr * (*cr - 128);
  std::uint8_t* lumas[4] = {yTop, yTop + 1, yBottom, yBottom + 1};
  for (int i = 0; i < 4; ++i) {
    const std::uint8_t* p = pixels[i];
    const int nearest =
        16 +
        std::clamp((lumaPerSum * (p[0] + p[1] + p[2]) - chromaPart + half) >> fractionBits, 0, 219);
    // Where the decoder clips a channel the least squares no longer hold: then the colour's
    // own luma may come nearer.
    const int own = 16 + ((yR * p[0] + yG * p[1] + yB * p[2] + half) >> fractionBits);
    const bool ownNearer = own != nearest && decodedError(own, *cb - 128, *cr - 128, p) <
                                                 decodedError(nearest, *cb - 128, *cr - 128, p);
    *lumas[i] = static_cast<std::uint8_t>(ownNearer ? own : nearest);
  }
}

}  // namespace

void rgbToYuv420(const std::uint8_t* rgb, int rgbStride, int width, int height,
                 const Yuv420Planes& out) {
  for (int y = 0; y + 1 < height; y += 2) {
    const std::uint8_t* top = rgb + y * rgbStride;
    const std::uint8_t* bottom = top + rgbStride;
    std::uint8_t* yTop = out.y + y * out.yStride;
    std::uint8_t* yBottom = yTop + out.yStride;
    std::uint8_t* cb = out.cb + (y / 2) * out.cbStride;
    std::uint8_t* cr = out.cr + (y / 2) * out.crStride;
    for (int x = 0; x + 1 < width; x += 2) {
      // An enlarged pixel spans several blocks alike: the block to the left's result fits.
      const bool asLeft = x > 0 && std::equal(top + 3 * x - 6, top + 3 * x, top + 3 * x) &&
                          std::equal(bottom + 3 * x - 6, bottom + 3 * x, bottom + 3 * x);
      if (asLeft) {
        yTop[x] = yTop[x - 2];
        yTop[x + 1] = yTop[x - 1];
        yBottom[x] = yBottom[x - 2];
        yBottom[x + 1] = yBottom[x - 1];
        cb[x / 2] = cb[x / 2 - 1];
        cr[x / 2] = cr[x / 2 - 1];
        continue;
      }
      convertBlock(top + 3 * x, bottom + 3 * x, yTop + x, yBottom + x, cb + x / 2, cr + x / 2);
    }
  }
}

void blocksToYuv420(const std::uint8_t* numbers, int columns, int rows, int width, int height,
                    const std::array<std::array<std::uint8_t, 3>, 16>& palette,
                    const Yuv420Planes& out) {
  // Each colour's samples, as the conversion makes them for a 2 x 2 block of it.
  std::array<std::array<std::uint8_t, 3>, 16> samples{};
  for (std::size_t i = 0; i < samples.size(); ++i) {
    std::array<std::uint8_t, 12> block{};
    for (std::size_t p = 0; p < 4; ++p) std::copy_n(palette[i].begin(), 3, &block[p * 3]);
    std::array<std::uint8_t, 4> luma{};
    rgbToYuv420(block.data(), 6, 2, 2, {luma.data(), &samples[i][1], &samples[i][2], 2, 1, 1});
    samples[i][0] = luma[0];
  }
  const int across = width / columns, down = height / rows;
  const auto fillPlane = [&](std::uint8_t* plane, int stride, int planeHeight, int blockWidth,
                             int blockHeight, std::size_t sample) {
    for (int y = 0; y < planeHeight; ++y) {
      const std::uint8_t* row = numbers + (y / blockHeight) * columns;
      std::uint8_t* to = plane + std::ptrdiff_t(y) * stride;
      for (int x = 0; x < columns; ++x, to += blockWidth) {
        std::memset(to, samples[row[x] & 15u][sample], std::size_t(blockWidth));
      }
    }
  };
  fillPlane(out.y, out.yStride, height, across, down, 0);
  fillPlane(out.cb, out.cbStride, height / 2, across / 2, down / 2, 1);
  fillPlane(out.cr, out.crStride, height / 2, across / 2, down / 2, 2);
}

}  // namespace vemu::video
