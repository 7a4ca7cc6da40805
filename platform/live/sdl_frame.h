#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/layout.h"
#include "screen/display.h"

namespace vemu {

// The 16 colours as 0xAARRGGBB, colour 0 as the frame shows it.
void convertPalette(const Display::Frame& frame, std::array<std::uint32_t, 16>& colors);

// Converts a refresh of the display into 32-bit 0xAARRGGBB pixels through the standard
// palette, colour 0 showing as the colour it has been set to. `pitch` is in pixels.
void convertFrame(const Display::Frame& frame, std::uint32_t* out, std::size_t pitch);

// What the window shows now. Drawing the picture again costs far more than comparing it, so a
// refresh presents only when the picture would look different.
class ShownPicture {
 public:
  ShownPicture() : frame_(std::make_unique<Display::Frame>()) {}

  // Whether showing `frame` at `place` (with the text screen's cursor on or off) changes what
  // the window shows; if so, it is taken as shown.
  bool change(const Display::Frame& frame, bool cursorOn, Rect place);
  // The window's contents are lost or stale: the next refresh draws again.
  void forget() { known_ = false; }

 private:
  bool same(const Display::Frame& frame, bool cursorOn, Rect place) const;

  std::unique_ptr<Display::Frame> frame_;
  bool cursorOn_ = false;
  Rect place_;
  bool known_ = false;
};

}  // namespace vemu
