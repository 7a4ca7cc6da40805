// The picture's colours as 32-bit pixels, and such pixels as bytes.
#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <vector>

#include "platform/look/pixels.h"

namespace vemu {
namespace {

// 0xAARRGGBB pixels as RGB or RGBA bytes, and buffers of the wrong size refused.
TEST(Pixels, AsBytes) {
  const std::vector<std::uint32_t> pixels{0xFF102030u, 0x80A0B0C0u};
  struct Case {
    PixelBytes order;
    std::vector<std::uint8_t> bytes;
  };
  const Case cases[] = {
      {PixelBytes::rgb, {0x10, 0x20, 0x30, 0xA0, 0xB0, 0xC0}},
      {PixelBytes::rgba, {0x10, 0x20, 0x30, 0xFF, 0xA0, 0xB0, 0xC0, 0x80}},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes(c.bytes.size());
    unpackPixels(pixels, bytes, c.order);
    EXPECT_EQ(bytes, c.bytes);
    std::vector<std::uint8_t> wrong(c.bytes.size() + 1);
    EXPECT_THROW(unpackPixels(pixels, wrong, c.order), std::invalid_argument);
  }
}

}  // namespace
}  // namespace vemu
