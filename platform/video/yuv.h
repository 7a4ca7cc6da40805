#pragma once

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

}  // namespace vemu::video
