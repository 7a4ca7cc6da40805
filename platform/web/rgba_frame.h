#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>

#include "platform/picture/picture_feed.h"
#include "screen/display.h"

namespace vemu {

// What the page's canvas shows at one refresh: the monitor's picture as RGBA bytes, 320 x 200 of
// them row by row, through the standard palette.
class RgbaFrame {
 public:
  static constexpr std::size_t byteCount = std::size_t{Display::width} * Display::height * 4;

  RgbaFrame();

  // Takes what the display shows `time` nanoseconds after the page first showed (for the text
  // screen's cursor).
  void update(const Display& display, std::int64_t time);
  // Shows the text screen, as before the intro starts.
  void clear();

  // Whether the last update changed the picture: the canvas need not be drawn again if not.
  bool changed() const { return feed_.changed(); }
  const std::uint8_t* pixels() const { return rgba_.get(); }
  // Whether the picture is the text screen, whose cursor blinks as time goes on.
  bool textScreen() const { return feed_.textScreen(); }
  // The same picture in colour numbers, for screenshots.
  const Picture& picture() const { return feed_.picture(); }

 private:
  void convert();

  PictureFeed feed_;
  std::unique_ptr<std::uint8_t[]> rgba_;
};

}  // namespace vemu
