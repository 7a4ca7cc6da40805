#include "screen/numeric.h"

#include <cmath>

#include "screen/errors.h"

namespace vemu {

std::int16_t roundToInteger(double x) {
  const double r = std::nearbyint(x);  // the default rounding mode rounds ties to even
  if (!(r >= -32768.0 && r <= 32767.0)) failOverflow();
  return static_cast<std::int16_t>(r);
}

double floorValue(double x) {
  return std::floor(x);
}
double sine(double x) {
  return std::sin(x);
}
double cosine(double x) {
  return std::cos(x);
}

}  // namespace vemu
