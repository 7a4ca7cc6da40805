/*
 * Reads numbers from text and builds bounded number options on CommandLine::option(). The readers
 * check the characters before std::from_chars, which by itself would accept a minus sign or "inf".
 * The option functions put the bounds into the message and call `take` only for a number within
 * them; returning false leaves the refusal to CommandLine.
 */
#include "app/program/numbers.h"

#include <algorithm>
#include <charconv>
#include <sstream>

namespace vemu {

namespace {

// True for empty text too, which lets readDecimalNumber() accept "5." and ".5"; callers check for
// emptiness themselves.
bool allDigits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// 0.25 as "0.25", 4 as "4".
std::string shortest(double value) {
  std::ostringstream text;
  // Default stream formatting keeps six significant digits, so a longer bound would be shown
  // rounded.
  text << value;
  return text.str();
}

}  // namespace

std::optional<std::int64_t> readWholeNumber(std::string_view text) {
  if (text.empty() || !allDigits(text)) return std::nullopt;
  std::int64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Digits beyond the 64-bit range, such as 9223372036854775808, end here as an error, not as a
  // wrapped value.
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

std::optional<double> readDecimalNumber(std::string_view text) {
  // Without a point this is the text's size, so all of it is `whole`. In "1.2.3" the fraction is
  // "2.3", which fails the digit check.
  const std::size_t point = std::min(text.find('.'), text.size());
  const std::string_view whole = text.substr(0, point);
  const std::string_view fraction = point < text.size() ? text.substr(point + 1) : "";
  if (whole.empty() && fraction.empty()) return std::nullopt;
  if (!allDigits(whole) || !allDigits(fraction)) return std::nullopt;
  double value = 0;
  const auto [end, error] =
      std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

void wholeNumberOption(CommandLine& line, const std::string& name, std::int64_t low,
                       std::int64_t high, std::function<void(std::int64_t)> take,
                       const std::string& unit) {
  const std::string needs =
      "a whole number" + unit + " from " + std::to_string(low) + " to " + std::to_string(high);
  // Bounds and `take` are captured by value because the callback runs later, in parse(). Both
  // bounds are themselves accepted.
  line.option(name, needs, [low, high, take](const std::string& text) {
    const auto value = readWholeNumber(text);
    if (!value || *value < low || *value > high) return false;
    take(*value);
    return true;
  });
}

void decimalNumberOption(CommandLine& line, const std::string& name, double low, double high,
                         std::function<void(double)> take) {
  const std::string needs = "a number from " + shortest(low) + " to " + shortest(high);
  line.option(name, needs, [low, high, take](const std::string& text) {
    const auto value = readDecimalNumber(text);
    if (!value || *value < low || *value > high) return false;
    take(*value);
    return true;
  });
}

}  // namespace vemu
