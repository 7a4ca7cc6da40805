#include "platform/sdl/shown_picture.h"

#include "platform/look/palette.h"

namespace vemu {

void convertPicture(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  const std::array<std::uint32_t, 16>& colors = packedPalette(ChannelOrder::argb);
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
