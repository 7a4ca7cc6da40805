#pragma once

#include <array>
#include <cstdint>

namespace vemu::video {

// One picture in 8-bit Y'CbCr 4:2:0, BT.709 matrix, TV range: three planes with their strides.
struct Yuv420Planes {
  std::uint8_t* y;
  std::uint8_t* cb;
  std::uint8_t* cr;
  int yStride, cbStride, crStride;
};

// RGB24 rows (`rgbStride` bytes apart) of an even width and height to BT.709 TV-range 4:2:0, in
// integer arithmetic, so every machine gives the same bytes. Each chroma sample is the mean of
// its 2 x 2 pixels (sited at their centre). Where those pixels differ, as at the edge of an
// enlarged pixel that falls inside a pair, no single chroma fits them all; each pixel's luma is
// then the one that brings its decoded RGB nearest to the original (least squares), instead of
// the luma of its own colour.
void rgbToYuv420(const std::uint8_t* rgb, int rgbStride, int width, int height,
                 const Yuv420Planes& out);

// The same planes as rgbToYuv420 gives for `columns` x `rows` colour numbers, each shown as a
// block of width / columns x height / rows pixels (both even) of its colour in `palette`
// (R, G, B), made straight from the numbers: every chroma block then lies in one colour.
void blocksToYuv420(const std::uint8_t* numbers, int columns, int rows, int width, int height,
                    const std::array<std::array<std::uint8_t, 3>, 16>& palette,
                    const Yuv420Planes& out);

}  // namespace vemu::video
