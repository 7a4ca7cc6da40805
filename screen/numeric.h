#pragma once

#include <cstdint>

namespace vemu {

// The nearest integer, ties to even; outside -32768..32767 it is the fatal error "Overflow".
std::int16_t roundToInteger(double x);

// Rounding towards minus infinity, still a floating value.
double floorValue(double x);

double sine(double x);
double cosine(double x);

}  // namespace vemu
