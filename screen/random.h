#pragma once

#include <cstdint>

namespace vemu {

// The 24-bit state of the random-number generator.
struct RandomState {
  std::uint32_t value = 0x050000;
};

// Advances the state and returns it as a fraction of 2^24: 0 <= r < 1, exactly.
float randomFraction(RandomState& state);

// Folds the upper half of a double's bit pattern into bits 8-23 of the state.
void reseedRandom(RandomState& state, double seed);

}  // namespace vemu
