#pragma once

#include <array>
#include <cstdint>

namespace vemu {

// One 8 x 8 character: row 0 is the top pixel row, the most significant bit the leftmost pixel.
using Glyph = std::array<std::uint8_t, 8>;

// The glyph of a code page 437 character code.
const Glyph& glyphFor(std::uint8_t code);

}  // namespace vemu
