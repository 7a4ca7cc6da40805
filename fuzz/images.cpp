#include "fuzz/images.h"

#include <algorithm>
#include <array>

namespace vemu::fuzz {

namespace {

// Output row y shows this picture row.
int sourceRow(int y, int scale, bool aspect) {
  static constexpr std::array<int, 6> stretched = {0, 1, 2, 2, 3, 4};
  const int row = y / scale;
  return aspect ? row / 6 * 5 + stretched[static_cast<std::size_t>(row % 6)] : row;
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
    const std::uint8_t* in = picture.row((y + firstRow) % Picture::height);
    std::uint8_t* out = rowOf(image, y);
    for (int x = 0; x < width; ++x) out[x] = in[x % Picture::width];
  }
  return image;
}

void drawOver(Image& image, int left, int top, int width, int height, const std::uint8_t* pixels) {
  for (int y = 0; y < height; ++y) {
    std::copy_n(pixels + static_cast<std::size_t>(y) * static_cast<std::size_t>(width), width,
                rowOf(image, top + y) + left);
  }
}

}  // namespace vemu::fuzz
