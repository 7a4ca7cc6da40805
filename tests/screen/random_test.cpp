/*
 * Pins down the random number generator and the rounding helpers by exact values. A RandomState
 * carries the generator from call to call: randomFraction advances it and returns the new value
 * divided by 2^24, while reseedRandom replaces its upper bits from a double. The numeric tests
 * cover rounding, flooring and the overflow error at the sixteen-bit limits.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "screen/errors.h"
#include "screen/numeric.h"
#include "screen/random.h"

namespace vemu {
namespace {

TEST(RandomTest, SequenceFromTheStartState) {
  RandomState state;
  EXPECT_EQ(state.value, 327680u);
  for (std::uint32_t expected : {11837123u, 8949370u, 9722709u}) {
    const float r = randomFraction(state);
    EXPECT_EQ(state.value, expected);
    EXPECT_EQ(r, static_cast<float>(expected) / 16777216.0f);
  }
}

TEST(RandomTest, ReseedFoldsTheUpperWordsIntoTheHighBits) {
  // As a double 3600.0 is 0x40AC200000000000; its upper words 0x40AC and 0x2000 fold into 0x60AC,
  // which lands above the low byte.
  const struct {
    double seed;
    std::uint32_t before, after;
  } cases[] = {
      {3600.0, 0x000000, 0x60AC00},
      {0.0, 0x000000, 0x000000},
      {3600.0, 0x1234AB, 0x60ACAB},  // the low byte stays
  };
  for (const auto& c : cases) {
    RandomState state{c.before};
    reseedRandom(state, c.seed);
    EXPECT_EQ(state.value, c.after) << c.seed;
  }
}

TEST(RandomTest, FractionStaysBelowOne) {
  // The state just before the largest value; the fraction is exact in single precision.
  RandomState state;
  float largest = 0;
  // There are 2^24 possible 24-bit values, so a full period also passes through the highest one,
  // 16777215.
  for (int i = 0; i < (1 << 24); ++i) largest = std::max(largest, randomFraction(state));
  EXPECT_EQ(largest, 16777215.0f / 16777216.0f);
  EXPECT_EQ(state.value, 327680u);  // full period of 2^24
}

TEST(NumericTest, RoundingTiesToEvenAndFloor) {
  const struct {
    double x;
    int rounded;
    double floored;
  } cases[] = {{2.5, 2, 2},
               {3.5, 4, 3},
               {-2.5, -2, -3},
               {14.5, 14, 14},
               {15.5, 16, 15},
               {2.7, 3, 2},
               {-0.5, 0, -1},
               {32767.4, 32767, 32767},
               {-32768.5, -32768, -32769}};
  // -32768.5 is a tie that goes to the even -32768 and still fits, while floorValue returns -32769
  // without a range error.
  for (const auto& c : cases) {
    EXPECT_EQ(roundToInteger(c.x), c.rounded) << c.x;
    EXPECT_EQ(floorValue(c.x), c.floored) << c.x;
  }
}

TEST(NumericTest, RoundingOutsideSixteenBitsOverflows) {
  // 32767.5 ties to the even 32768 and so is already out of range.
  for (double x : {32767.5, -32768.6, 1e10, std::numeric_limits<double>::quiet_NaN(),
                   std::numeric_limits<double>::infinity()}) {
    try {
      roundToInteger(x);
      ADD_FAILURE() << x;
    } catch (const FatalError& e) {
      EXPECT_EQ(e.kind(), FatalKind::overflow) << x;
    }
  }
}

}  // namespace
}  // namespace vemu
