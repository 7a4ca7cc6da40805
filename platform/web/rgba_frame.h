#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "screen/display.h"

namespace vemu {

// What the page's canvas shows at one refresh: the visible page as RGBA bytes, 320 x 200 of
// them row by row, through the standard palette with colour 0 showing as it has been set to.
class RgbaFrame {
 public:
  static constexpr std::size_t byteCount = std::size_t{Display::width} * Display::height * 4;

  RgbaFrame();

  // Takes what the display shows now.
  void update(const Display& display);
  // Shows the text screen, as before the intro starts.
  void clear();

  Display::Mode mode() const { return frame_->mode; }
  // Whether the last update changed the picture: the canvas need not be drawn again if not.
  bool changed() const { return changed_; }
  const std::uint8_t* pixels() const { return rgba_.get(); }

 private:
  void convert();

  std::unique_ptr<Display::Frame> frame_;
  std::unique_ptr<Display::Frame> next_;
  std::unique_ptr<std::uint8_t[]> rgba_;
  bool changed_ = true;
};

}  // namespace vemu
