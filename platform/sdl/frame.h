#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/layout.h"
#include "platform/picture/picture.h"

namespace vemu {

// Converts the monitor's picture into 32-bit 0xAARRGGBB pixels. `pitch` is in pixels.
void convertPicture(const Picture& picture, std::uint32_t* out, std::size_t pitch);

// What the window shows now. Drawing the picture again costs far more than comparing it, so a
// refresh presents only when the picture would look different.
class ShownPicture {
 public:
  ShownPicture() : picture_(std::make_unique<Picture>()) {}

  // Whether showing `picture` at `place` changes what the window shows; if so, it is taken as
  // shown.
  bool change(const Picture& picture, Rect place);
  // The window's contents are lost or stale: the next refresh draws again.
  void forget() { known_ = false; }

 private:
  std::unique_ptr<Picture> picture_;
  Rect place_;
  bool known_ = false;
};

}  // namespace vemu
