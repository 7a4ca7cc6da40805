#include "platform/web/rgba_frame.h"

#include <utility>

#include "screen/palette.h"

namespace vemu {

RgbaFrame::RgbaFrame()
    : frame_(std::make_unique<Display::Frame>()),
      picture_(std::make_unique<Picture>()),
      next_(std::make_unique<Picture>()),
      rgba_(std::make_unique<std::uint8_t[]>(byteCount)) {
  clear();
}

void RgbaFrame::update(const Display& display, std::int64_t time) {
  display.snapshot(*frame_);
  showFrame(*frame_, time, *next_);
  changed_ = *next_ != *picture_;
  if (!changed_) return;
  std::swap(picture_, next_);
  convert();
}

void RgbaFrame::clear() {
  frame_->mode = Display::Mode::text;
  picture_->pixels.fill(0);
  changed_ = true;
  convert();
}

void RgbaFrame::convert() {
  std::uint8_t* out = rgba_.get();
  for (const std::uint8_t index : picture_->pixels) {
    const Rgb& c = standardPalette[index & 15u];
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = 255;
    out += 4;
  }
}

}  // namespace vemu
