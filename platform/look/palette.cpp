/*
 * Packs the standard palette's 16 colours into 32-bit pixels, one table per channel order, and
 * hands out the matching table.
 */
#include "platform/look/palette.h"

#include "screen/palette.h"

namespace vemu {

namespace {
std::array<std::uint32_t, 16> pack(ChannelOrder order) {
  std::array<std::uint32_t, 16> packed{};
  for (std::size_t i = 0; i < packed.size(); ++i) {
    const Rgb c = standardPalette[i];
    packed[i] = packPixel(order, c.r, c.g, c.b);
  }
  return packed;
}
}  // namespace

const std::array<std::uint32_t, 16>& packedPalette(ChannelOrder order) {
  // Both tables are built on the first call, whichever order it asks for, and are never destroyed,
  // so callers may keep the reference.
  static const std::array<std::uint32_t, 16> argb = pack(ChannelOrder::argb);
  static const std::array<std::uint32_t, 16> abgr = pack(ChannelOrder::abgr);
  return order == ChannelOrder::argb ? argb : abgr;
}

}  // namespace vemu
