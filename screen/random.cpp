/*
 * Steps a 24-bit linear congruential generator and reseeds it from a double; the caller owns the
 * state.
 */
#include "screen/random.h"

#include <bit>

namespace vemu {

float randomFraction(RandomState& state) {
  // Unsigned wrap-around in the product is harmless, as only the low 24 bits are kept.
  state.value = (state.value * 0xFD43FDu + 0xC39EC3u) & 0xFFFFFFu;
  return static_cast<float>(state.value) / 16777216.0f;
}

void reseedRandom(RandomState& state, double seed) {
  const auto bits = std::bit_cast<std::uint64_t>(seed);
  const auto w2 = static_cast<std::uint32_t>((bits >> 32) & 0xFFFFu);
  const auto w3 = static_cast<std::uint32_t>((bits >> 48) & 0xFFFFu);
  // The low eight bits survive, so the same seed can start different sequences.
  state.value = ((w2 ^ w3) << 8) | (state.value & 0xFFu);
}

}  // namespace vemu
