#include "platform/look/look.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/look/parameters.h"
#include "platform/picture/layout.h"

namespace vemu {

std::string_view lookName(Look look) {
  return look == Look::crt ? "crt" : "sharp";
}

std::optional<Look> lookNamed(std::string_view name) {
  if (name == "sharp") return Look::sharp;
  if (name == "crt") return Look::crt;
  return std::nullopt;
}

Look lookFor(Look asked, Size output) {
  const bool fits = output.height >= look::minCrtRowsPerLine * Picture::height;
  return asked == Look::crt && fits ? Look::crt : Look::sharp;
}

namespace {
// The tallest 4:3 rectangle in `area` whose height is a whole number of picture lines. Its
// width is height * 4 / 3 rounded down; going through pictureRect instead, which rounds down
// twice, would lose a whole line's rows in a window such as 1066 x 800.
Size wholeLines(Size area) {
  const int tallest = std::min(area.height, (3 * area.width + 2) / 4);
  const int height = std::max(tallest, 0) / Picture::height * Picture::height;
  return Size{height * 4 / 3, height};
}
}  // namespace

Rect lookPictureRect(Look asked, Size area) {
  const Size lines = wholeLines(area);
  if (lookFor(asked, lines) != Look::crt) return pictureRect(area);
  return Rect{(area.width - lines.width) / 2, (area.height - lines.height) / 2, lines.width,
              lines.height};
}

Size defaultWindowSize(Size usable) {
  // Four fifths of the usable area leave room for the window's frame and for what is beside it.
  const Size room{usable.width * 4 / 5, usable.height * 4 / 5};
  const Size lines = wholeLines(room);
  if (lookFor(Look::crt, lines) == Look::crt) return lines;
  return sharpWindowSize(room);
}

void LookRenderer::configure(Look asked, Size output, CrtMask mask) {
  size_ = output;
  look_ = lookFor(asked, output);
  if (look_ == Look::crt) {
    crt_.resize(output, mask);
  } else {
    sharp_.resize(output);
  }
}

void LookRenderer::render(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  if (look_ == Look::crt) {
    crt_.render(picture, out, pitch);
  } else {
    sharp_.scale(picture, out, pitch);
  }
}

Rect LookRenderer::render(const Picture& picture, Rect changed, std::uint32_t* out,
                          std::size_t pitch) {
  return look_ == Look::crt ? crt_.render(picture, changed, out, pitch)
                            : sharp_.scale(picture, changed, out, pitch);
}

void renderLook(const Picture& picture, Look look, Size size, std::span<std::uint8_t> rgb) {
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  const auto height = static_cast<std::size_t>(std::max(size.height, 0));
  if (rgb.size() != width * height * 3) {
    throw std::invalid_argument("renderLook: the buffer is not width * height * 3 bytes");
  }
  LookRenderer renderer;
  renderer.configure(look, size);
  std::vector<std::uint32_t> pixels(width * height);
  renderer.render(picture, pixels.data(), width);
  std::uint8_t* out = rgb.data();
  for (const std::uint32_t p : pixels) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
  }
}

}  // namespace vemu
