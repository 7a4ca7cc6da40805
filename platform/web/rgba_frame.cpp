#include "platform/web/rgba_frame.h"

#include <array>
#include <utility>

#include "screen/palette.h"

namespace vemu {

namespace {
// One colour as the four bytes R, G, B, A, in memory order.
using Rgba = std::array<std::uint8_t, 4>;

Rgba opaque(Rgb c) {
  return Rgba{c.r, c.g, c.b, 255};
}

bool samePicture(const Display::Frame& a, const Display::Frame& b) {
  if (a.mode != b.mode) return false;
  // The text screen shows none of the pages.
  if (a.mode == Display::Mode::text) return true;
  return a.colorZeroShows == b.colorZeroShows && a.pixels == b.pixels;
}
}  // namespace

RgbaFrame::RgbaFrame()
    : frame_(std::make_unique<Display::Frame>()),
      next_(std::make_unique<Display::Frame>()),
      rgba_(std::make_unique<std::uint8_t[]>(byteCount)) {
  convert();
}

void RgbaFrame::update(const Display& display) {
  display.snapshot(*next_);
  changed_ = !samePicture(*next_, *frame_);
  if (!changed_) return;
  std::swap(frame_, next_);
  convert();
}

void RgbaFrame::clear() {
  frame_->mode = Display::Mode::text;
  frame_->colorZeroShows = 0;
  frame_->pixels.fill(0);
  changed_ = true;
  convert();
}

void RgbaFrame::convert() {
  std::array<Rgba, 16> colors{};
  const std::array<Rgb, 16> shown = shownPalette(frame_->colorZeroShows);
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = opaque(shown[i]);
  std::uint8_t* out = rgba_.get();
  for (const std::uint8_t index : frame_->pixels) {
    const Rgba& c = colors[index & 15u];
    out[0] = c[0];
    out[1] = c[1];
    out[2] = c[2];
    out[3] = c[3];
    out += 4;
  }
}

}  // namespace vemu
