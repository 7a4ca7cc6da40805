/*
 * Draws a short text as an ARGB image, a panel with a coloured left edge and shadowed glyphs, and
 * works out how large it is and where it goes on the picture. fittingScale picks the scale,
 * drawMessage makes an image of the size messageSize gives, and messagePlace positions that size.
 * The steps should share one scale, since padding, glyphs and margin are all multiples of it.
 */
#include "platform/overlay/message.h"

#include <algorithm>
#include <string_view>
#include <vector>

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
constexpr int lineGap = 2;  // between the lines of a text of more than one

// Nothing is clipped, so the rectangle must lie inside the image. Shadows do: their offset is at
// most one font pixel, and the padding is five.
void fill(MessageImage& image, int x, int y, int width, int height, std::uint32_t color) {
  for (int row = y; row < y + height; ++row) {
    std::fill_n(image.argb.begin() + row * image.size.width + x, width, color);
  }
}

void drawGlyph(MessageImage& image, const Glyph& glyph, int x, int y, int scale,
               std::uint32_t color) {
  for (int row = 0; row < glyphSize; ++row) {
    for (int column = 0; column < glyphSize; ++column) {
      // The top bit of a glyph's row is its leftmost pixel.
      if (glyph[static_cast<std::size_t>(row)] & (0x80 >> column)) {
        fill(image, x + column * scale, y + row * scale, scale, scale, color);
      }
    }
  }
}

// There is at least one line, even for an empty text, and a newline at the end adds an empty one.
// The views point into `whole`, which must outlive them.
std::vector<std::string_view> linesOf(std::string_view whole) {
  std::vector<std::string_view> lines;
  for (std::size_t at = 0;;) {
    const std::size_t end = whole.find('\n', at);
    lines.push_back(whole.substr(at, end == std::string_view::npos ? end : end - at));
    if (end == std::string_view::npos) return lines;
    at = end + 1;
  }
}

}  // namespace

MessageImage drawMessage(std::string_view message, int scale) {
  // This has to come before messageSize, which takes the scale as it is.
  scale = std::max(1, scale);
  const std::vector<std::string_view> lines = linesOf(message);
  const int rows = static_cast<int>(lines.size());
  MessageImage image;
  image.size = messageSize(message, scale);
  image.argb.assign(static_cast<std::size_t>(image.size.width * image.size.height), panel);
  fill(image, 0, 0, edgeWidth * scale, image.size.height, edge);
  for (int pass = 0; pass < 2; ++pass) {
    // The shadow first, a font pixel's third down and right, then the text over it.
    const int offset = pass == 0 ? std::max(1, scale / 3) : 0;
    for (int row = 0; row < rows; ++row) {
      const std::string_view line = lines[static_cast<std::size_t>(row)];
      const int top = (padding + row * (glyphSize + lineGap)) * scale;
      for (std::size_t i = 0; i < line.size(); ++i) {
        const int left = (edgeWidth + padding + static_cast<int>(i) * glyphSize) * scale;
        drawGlyph(image, glyphFor(static_cast<std::uint8_t>(line[i])), left + offset, top + offset,
                  scale, pass == 0 ? shadow : text);
      }
    }
  }
  return image;
}

int messageScale(int pictureHeight) {
  // The scale grows by one for each 240 pixels of height, so that about 30 glyph rows fit: 720
  // gives 3, and anything below 480 gives 1.
  return std::max(1, pictureHeight / (30 * glyphSize));
}

Size messageSize(std::string_view message, int scale) {
  std::size_t widest = 0;
  const std::vector<std::string_view> lines = linesOf(message);
  for (const std::string_view line : lines) widest = std::max(widest, line.size());
  const int rows = static_cast<int>(lines.size());
  // Each line brings a gap and the last one's is taken off again. At scale 1, "ab" is 2 * 8 + 10 +
  // 2 = 28 wide and 10 - 2 + 10 = 18 high.
  return Size{(static_cast<int>(widest) * glyphSize + 2 * padding + edgeWidth) * scale,
              (rows * (glyphSize + lineGap) - lineGap + 2 * padding) * scale};
}

int fittingScale(std::string_view message, Size picture) {
  // The size is proportional to the scale, so measuring once at scale 1 is enough for the loop. It
  // stops at 1 even if the message is still too large.
  const Size one = messageSize(message, 1);
  int scale = messageScale(picture.height);
  while (scale > 1 && (one.width * scale > picture.width || one.height * scale > picture.height)) {
    --scale;
  }
  return scale;
}

Rect messagePlace(Rect picture, Size message, int scale, Corner corner) {
  const int margin = 6 * scale;
  switch (corner) {
    case Corner::upperRight:
      return Rect{picture.x + picture.width - margin - message.width, picture.y + margin,
                  message.width, message.height};
    case Corner::middle:
      return Rect{picture.x + (picture.width - message.width) / 2,
                  picture.y + (picture.height - message.height) / 2, message.width, message.height};
    // Leaves the switch for the return below, which also gives the function a result on every
    // path.
    case Corner::lowerLeft:
      break;
  }
  return Rect{picture.x + margin, picture.y + picture.height - margin - message.height,
              message.width, message.height};
}

}  // namespace vemu
