/*
 * Turns the feed's colour numbers into opaque RGBA bytes, skipping the work when an update changed
 * nothing.
 */
#include "platform/web/rgba_frame.h"

#include "screen/palette.h"

namespace vemu {

RgbaFrame::RgbaFrame() : rgba_(std::make_unique<std::uint8_t[]>(byteCount)) {
  convert();
}

void RgbaFrame::update(const Display& display, std::int64_t time) {
  feed_.refresh(display, time);
  if (feed_.changed()) convert();
}

void RgbaFrame::clear() {
  feed_.reset();
  convert();
}

void RgbaFrame::convert() {
  std::uint8_t* out = rgba_.get();
  for (const std::uint8_t index : feed_.picture().pixels) {
    // The mask keeps the lookup within entries 0 to 15: 17 reads entry 1.
    const Rgb& c = standardPalette[index & 15u];
    out[0] = c.r;
    out[1] = c.g;
    out[2] = c.b;
    out[3] = 255;
    out += 4;
  }
}

}  // namespace vemu
