#pragma once

#include <array>
#include <cstdint>
#include <span>

namespace vemu {

// Where the channels of a 32-bit output pixel go: 0xAARRGGBB for SDL's RGB888 and ARGB8888
// textures, or 0xAABBGGRR, which is R, G, B, A bytes in memory on little-endian machines, as
// a canvas takes them.
enum class ChannelOrder { argb, abgr };

// One 32-bit pixel with opaque alpha.
constexpr std::uint32_t packPixel(ChannelOrder order, std::uint32_t r, std::uint32_t g,
                                  std::uint32_t b) {
  return order == ChannelOrder::argb ? 0xFF000000u | r << 16 | g << 8 | b
                                     : 0xFF000000u | b << 16 | g << 8 | r;
}

// The 16 colours of the standard palette as 32-bit pixels.
const std::array<std::uint32_t, 16>& packedPalette(ChannelOrder order);

// What 0xAARRGGBB pixels are as bytes in memory, pixel by pixel: R, G, B, or R, G, B, A.
enum class PixelBytes { rgb, rgba };
// `pixels` as bytes into `bytes`, which holds exactly 3 or 4 a pixel; throws
// std::invalid_argument where it does not.
void unpackPixels(std::span<const std::uint32_t> pixels, std::span<std::uint8_t> bytes,
                  PixelBytes order);

}  // namespace vemu
