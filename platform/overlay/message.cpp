#include "platform/overlay/message.h"

#include <algorithm>

#include "screen/font.h"

namespace vemu {

namespace {

// Deep blue-grey at 85 %: the picture shows through a little, and the panel stays readable over
// the white of the notice as over the black of the closing line.
constexpr std::uint32_t panel = 0xD810182Au;
constexpr std::uint32_t edge = 0xFFE8A33Au;    // amber, the panel's left edge
constexpr std::uint32_t text = 0xFFF4E9C8u;    // warm white
constexpr std::uint32_t shadow = 0xFF05070Du;  // beneath and right of each stroke
constexpr int glyphSize = 8;
constexpr int padding = 5;  // around the text, in font pixels
constexpr int edgeWidth = 2;

void fill(MessageImage& image, int x, int y, int width, int height, std::uint32_t color) {
  for (int row = y; row < y + height; ++row) {
    std::fill_n(image.argb.begin() + row * image.size.width + x, width, color);
  }
}

void drawGlyph(MessageImage& image, const Glyph& glyph, int x, int y, int scale,
               std::uint32_t color) {
  for (int row = 0; row < glyphSize; ++row) {
    for (int column = 0; column < glyphSize; ++column) {
      if (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) {
        fill(image, x + column * scale, y + row * scale, scale, scale, color);
      }
    }
  }
}

}  // namespace

MessageImage drawMessage(std::string_view message, int scale) {
  scale = std::max(1, scale);
  const int characters = static_cast<int>(message.size());
  MessageImage image;
  image.size = Size{(characters * glyphSize + 2 * padding + edgeWidth) * scale,
                    (glyphSize + 2 * padding) * scale};
  image.argb.assign(static_cast<std::size_t>(image.size.width * image.size.height), panel);
  fill(image, 0, 0, edgeWidth * scale, image.size.height, edge);
  const int top = padding * scale;
  for (int pass = 0; pass < 2; ++pass) {
    // The shadow first, a font pixel's third down and right, then the text over it.
    const int offset = pass == 0 ? std::max(1, scale / 3) : 0;
    for (int i = 0; i < characters; ++i) {
      const int left = (edgeWidth + padding + i * glyphSize) * scale;
      drawGlyph(image, glyphFor(static_cast<std::uint8_t>(message[static_cast<std::size_t>(i)])),
                left + offset, top + offset, scale, pass == 0 ? shadow : text);
    }
  }
  return image;
}

int messageScale(int pictureHeight) {
  return std::max(1, pictureHeight / (30 * glyphSize));
}

Rect messagePlace(Rect picture, Size message, int scale) {
  const int margin = 6 * scale;
  return Rect{picture.x + margin, picture.y + picture.height - margin - message.height,
              message.width, message.height};
}

}  // namespace vemu
