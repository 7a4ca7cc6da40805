// Placeholder until the drawn font lands: every code is an empty cell but for a frame.
#include "screen/font.h"

namespace vemu {

const Glyph& glyphFor(std::uint8_t code) {
  static const Glyph blank{};
  static const Glyph box{0xFF, 0x81, 0x81, 0x81, 0x81, 0x81, 0x81, 0xFF};
  return code == ' ' ? blank : box;
}

}  // namespace vemu
