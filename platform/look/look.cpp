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

Rect lookPictureRect(Look asked, Size area) {
  const Rect whole = pictureRect(area);
  if (lookFor(asked, Size{whole.width, whole.height}) != Look::crt) return whole;
  const int height = whole.height / Picture::height * Picture::height;
  const int width = height * 4 / 3;
  return Rect{(area.width - width) / 2, (area.height - height) / 2, width, height};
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
