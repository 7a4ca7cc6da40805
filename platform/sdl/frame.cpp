/*
 * Turns colour numbers into 32-bit pixels and decides whether the window needs drawing. The
 * palette is built once, on the first call, and convertPicture looks up each pixel in it.
 * ShownPicture compares the place and the feed's changed flag, not pixels.
 */
#include "platform/sdl/frame.h"

#include "screen/palette.h"

namespace vemu {

const std::array<std::uint32_t, 16>& argbPalette() {
  static const std::array<std::uint32_t, 16> colors = [] {
    std::array<std::uint32_t, 16> argb{};
    for (std::size_t i = 0; i < argb.size(); ++i) {
      const Rgb c = standardPalette[i];
      // Alpha is full: red 0xAA, green 0x55 and blue 0 give 0xFFAA5500.
      argb[i] = 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
    }
    return argb;
  }();
  return colors;
}

void convertPicture(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  const std::array<std::uint32_t, 16>& colors = argbPalette();
  for (int y = 0; y < Picture::height; ++y, out += pitch) {
    const std::uint8_t* in = picture.row(y);
    for (int x = 0; x < Picture::width; ++x) out[x] = colors[in[x] & 15u];
  }
}

bool ShownPicture::change(const PictureFeed& feed, Rect place) {
  if (known_ && place == place_ && !feed.changed()) return false;
  place_ = place;
  known_ = true;
  return true;
}

}  // namespace vemu
