/*
 * Builds the pictures that the image writers' output is compared with, and composes decoded
 * frames. Each function works on row-major buffers of one byte a pixel, going row by row through
 * rowOf().
 */
#include "fuzz/images.h"

#include <algorithm>

namespace vemu::fuzz {

namespace {

// Output row y shows the picture row under its centre: with the 4:3 stretch, six output rows
// of every `scale` cover five picture rows.
int sourceRow(int y, int scale, bool aspect) {
  if (!aspect) return y / scale;
  // The centre of row y is (2y + 1) / 2, scaled by 5 / (6 * scale). At scale 1, rows 0 to 5 give
  // 0, 1, 2, 2, 3, 4.
  return (2 * y + 1) * 5 / (12 * scale);
}

std::uint8_t* rowOf(Image& image, int y) {
  return image.pixels.data() + static_cast<std::size_t>(y) * static_cast<std::size_t>(image.width);
}

Image blank(int width, int height) {
  return {width, height, std::vector<std::uint8_t>(static_cast<std::size_t>(width * height))};
}

}  // namespace

Image expanded(const Picture& picture, int scale, bool aspect) {
  Image image = blank(Picture::width * scale, (aspect ? 240 : 200) * scale);
  for (int y = 0; y < image.height; ++y) {
    const std::uint8_t* in = picture.row(sourceRow(y, scale, aspect));
    std::uint8_t* out = rowOf(image, y);
    for (int x = 0; x < image.width; ++x) out[x] = in[x / scale];
  }
  return image;
}

Image tiled(const Picture& picture, int width, int height, int firstRow) {
  Image image = blank(width, height);
  for (int y = 0; y < height; ++y) {
    // Rows wrap, so `firstRow` may exceed the picture's height but must not be negative.
    const std::uint8_t* in = picture.row((y + firstRow) % Picture::height);
    std::uint8_t* out = rowOf(image, y);
    for (int x = 0; x < width; ++x) out[x] = in[x % Picture::width];
  }
  return image;
}

void drawOver(Image& image, int left, int top, int width, int height, const std::uint8_t* pixels) {
  for (int y = 0; y < height; ++y) {
    // The source is packed at the frame's own width, while the target steps by the whole image's
    // width.
    std::copy_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width,
                rowOf(image, top + y) + left);
  }
}

}  // namespace vemu::fuzz
