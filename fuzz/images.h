#pragma once

#include <cstdint>
#include <vector>

#include "platform/picture/image_geometry.h"

namespace vemu::fuzz {

// Images of colour numbers for the image writers' fuzz target. Like the page checks, they are
// built without coverage instrumentation or sanitizers: their loops run over every pixel.
struct Image {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> pixels;  // row after row
  bool operator==(const Image&) const = default;
};

// The picture with every pixel repeated `scale` times across and down and, with `aspect`, every
// five picture rows shown as six, the middle one twice.
Image expanded(const Picture& picture, int scale, bool aspect);

// width x height pixels tiled from the picture, starting from picture row `firstRow`.
Image tiled(const Picture& picture, int width, int height, int firstRow);

// Copies width x height colour numbers, row after row, into the image at (left, top), which
// the caller has checked to lie inside it.
void drawOver(Image& image, int left, int top, int width, int height, const std::uint8_t* pixels);

}  // namespace vemu::fuzz
