/*
 * Builds 32-bit pixels from palette colours and splits such pixels into bytes. The tables made
 * here are what SharpScaler looks its colours up in.
 */
#include "platform/look/pixels.h"

#include <stdexcept>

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
  // Both tables are built on the first call, whichever order it asks for, and last until the
  // program ends, so a caller may keep the reference.
  static const std::array<std::uint32_t, 16> argb = pack(ChannelOrder::argb);
  static const std::array<std::uint32_t, 16> abgr = pack(ChannelOrder::abgr);
  return order == ChannelOrder::argb ? argb : abgr;
}

void unpackPixels(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> bytes,
                  PixelBytes order) {
  const std::size_t each = order == PixelBytes::rgba ? 4 : 3;
  if (bytes.size() != pixels.size() * each) {
    throw std::invalid_argument("unpackPixels: not 3 or 4 bytes a pixel");
  }
  std::uint8_t* out = bytes.data();
  for (const std::uint32_t p : pixels) {
    *out++ = static_cast<std::uint8_t>(p >> 16);
    *out++ = static_cast<std::uint8_t>(p >> 8);
    *out++ = static_cast<std::uint8_t>(p);
    // Alpha sits in the top byte of the pixel but comes last in the output.
    if (each == 4) *out++ = static_cast<std::uint8_t>(p >> 24);
  }
}

}  // namespace vemu
