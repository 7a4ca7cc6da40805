#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "app/program/command_line.h"

namespace vemu {

// The one way the programs read a number: decimal digits as typed, with no sign, space,
// prefix ("0x"), exponent, unit or word ("inf"). Nothing when the text is not such a number.

// Digits only: "8", "1000".
std::optional<std::int64_t> readWholeNumber(std::string_view text);
// Digits with at most one point, and a digit on at least one side of it: "4", "0.25", ".5", "5.".
std::optional<double> readDecimalNumber(std::string_view text);

// Options that take such a number within bounds, worded alike in every program:
// "--scale needs a whole number from 1 to 8, not '9'", "--speed needs a number from 0.25 to 4,
// not '5'". `unit` follows "a whole number" (" of nanoseconds"); `take` has the number once it
// is read and within the bounds.
void wholeNumberOption(CommandLine& line, const std::string& name, std::int64_t low,
                       std::int64_t high, std::function<void(std::int64_t)> take,
                       const std::string& unit = "");
void decimalNumberOption(CommandLine& line, const std::string& name, double low, double high,
                         std::function<void(double)> take);

// The same into a field of any whole type; `given` runs once the number is taken.
template <typename Whole>
void wholeNumberOption(
    CommandLine& line, const std::string& name, Whole& field, Whole low, Whole high,
    const std::string& unit = "", std::function<void()> given = [] {}) {
  wholeNumberOption(
      line, name, low, high,
      [&field, given](std::int64_t value) {
        field = static_cast<Whole>(value);
        given();
      },
      unit);
}

}  // namespace vemu
