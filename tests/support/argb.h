#pragma once

#include <cstddef>
#include <cstdint>

#include "screen/palette.h"

namespace vemu::test {

// A colour number of the standard palette as an opaque 0xAARRGGBB pixel.
inline std::uint32_t argbOf(int color) {
  const Rgb c = standardPalette[static_cast<std::size_t>(color)];
  return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | c.b;
}

}  // namespace vemu::test
