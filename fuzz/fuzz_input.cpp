/*
 * Turns the fuzzer's raw bytes into the numbers and strings the fuzz targets use as arguments.
 * Each read consumes bytes in order, so the same input replays the same operations. A leading tag
 * byte picks the kind of number.
 */
#include "fuzz/fuzz_input.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace vemu::fuzz {

// Low byte first: 0x34, 0x12 gives 0x1234. Reading it in its own statement fixes the order, which
// the operands of | would not.
std::uint16_t Input::u16() {
  const std::uint16_t low = byte();
  return static_cast<std::uint16_t>(low | (byte() << 8));
}

std::uint32_t Input::word() {
  std::uint32_t w = 0;
  // Widened before shifting, since a byte of 0x80 or more shifted by 24 would overflow int.
  for (int i = 0; i < 4; ++i) w |= std::uint32_t{byte()} << (8 * i);
  return w;
}

float Input::number() {
  // Ties and range edges: rounded to even, 32767.5 becomes 32768, outside 16 bits, while -32768.5
  // becomes -32768, still inside.
  static constexpr std::array<float, 12> specials = {std::numeric_limits<float>::quiet_NaN(),
                                                     std::numeric_limits<float>::infinity(),
                                                     -std::numeric_limits<float>::infinity(),
                                                     std::numeric_limits<float>::max(),
                                                     -0.5f,
                                                     0.5f,
                                                     159.5f,
                                                     160.5f,
                                                     32767.5f,
                                                     -32768.5f,
                                                     32768.f,
                                                     -32769.f};
  switch (byte() % 4) {
    case 0: {
      const std::uint32_t bits = word();
      float f;
      std::memcpy(&f, &bits, sizeof f);
      return f;
    }
    case 1:
      return half();
    case 2:
      return static_cast<float>(half()) / 4.f;  // quarters, halves among them
    default:
      return specials[byte() % specials.size()];
  }
}

std::int32_t Input::integer() {
  switch (byte() % 3) {
    case 0:
      return static_cast<std::int32_t>(word());
    case 1:
      return half();
    default:
      // Multiples of 4 from -512 to 508.
      return static_cast<std::int8_t>(byte()) * 4;
  }
}

std::string Input::text() {
  const std::size_t length = std::min<std::size_t>(byte(), size_ - std::min(pos_, size_));
  std::string s(reinterpret_cast<const char*>(data_ + pos_), length);
  pos_ += length;
  return s;
}

void fail(const char* target, const char* what) {
  std::fprintf(stderr, "%s fuzz: %s\n", target, what);
  // Aborting makes the fuzzer record the input as a crash.
  std::abort();
}

}  // namespace vemu::fuzz
