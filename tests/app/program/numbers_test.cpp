// The one way both programs read numbers, and the one wording of a refusal.
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/program/numbers.h"

namespace vemu {
namespace {

// Text a user may type for a number, and whether each reading takes it.
struct Typed {
  // An empty optional in either column below means that the reading must refuse the text, which
  // keeps a refusal apart from a zero.
  const char* text;
  std::optional<std::int64_t> whole;
  std::optional<double> decimal;
};

// Empty optionals with the type of their column.
constexpr std::optional<std::int64_t> noWhole;
constexpr std::optional<double> noDecimal;

// The two readings part where a point or the range matters. "4.000" is refused as a whole number
// although its value is one. INT64_MAX is the last whole number taken; one more is refused, not
// clamped, yet it is still a decimal, and as doubles both are 2 to the power of 63. Signs, blanks,
// exponents, hexadecimal and digits outside ASCII are refused by both.
const Typed typed[] = {
    {"0", 0, 0.0},
    {"8", 8, 8.0},
    {"08", 8, 8.0},
    {"1000", 1000, 1000.0},
    {"9223372036854775807", INT64_MAX, 9223372036854775807.0},
    {"9223372036854775808", noWhole, 9223372036854775808.0},
    {"0.25", noWhole, 0.25},
    {".5", noWhole, 0.5},
    {"5.", noWhole, 5.0},
    {"4.000", noWhole, 4.0},
    {"", noWhole, noDecimal},
    {".", noWhole, noDecimal},
    {" 1", noWhole, noDecimal},
    {"1 ", noWhole, noDecimal},
    {"+1", noWhole, noDecimal},
    {"-1", noWhole, noDecimal},
    {"0x10", noWhole, noDecimal},
    {"0x1p-2", noWhole, noDecimal},
    {"1e1", noWhole, noDecimal},
    {"1E1", noWhole, noDecimal},
    {"inf", noWhole, noDecimal},
    {"nan", noWhole, noDecimal},
    {"1.2.3", noWhole, noDecimal},
    {"1,5", noWhole, noDecimal},
    {"5s", noWhole, noDecimal},
    {"２", noWhole, noDecimal},
};

TEST(NumbersTest, DigitsAsTypedAndNothingElse) {
  for (const Typed& t : typed) {
    EXPECT_EQ(readWholeNumber(t.text), t.whole) << '"' << t.text << '"';
    EXPECT_EQ(readDecimalNumber(t.text), t.decimal) << '"' << t.text << '"';
  }
}

// What a command line with the option says: nothing when it is taken, else the refusal.
template <typename Describe>
std::string refusal(Describe describe, const std::string& value) {
  // A new command line for each call, so "--n" can be declared again and is never seen as given
  // twice.
  CommandLine line;
  describe(line);
  try {
    line.parse({"--n", value});
  } catch (const Refusal& r) {
    // Only a Refusal is turned into text; any other exception leaves the function and fails the
    // test.
    return r.what();
  }
  return "";
}

TEST(NumbersTest, OptionsTakeTheirBoundsAndWordTheRefusalAlike) {
  // The options write into these while parsing, so they have to outlive every call of refusal().
  int whole = 0;
  double decimal = 0;
  const auto wholeOption = [&whole](CommandLine& line) {
    wholeNumberOption(line, "--n", whole, 1, 8);
  };
  // The same bounds with a unit, which the refusal puts between "whole number" and "from".
  const auto unitOption = [&whole](CommandLine& line) {
    wholeNumberOption(line, "--n", whole, 1, 8, " of nanoseconds");
  };
  // The decimal option hands its value to a callback, where the whole one stores it directly.
  const auto decimalOption = [&decimal](CommandLine& line) {
    decimalNumberOption(line, "--n", 0.25, 4, [&decimal](double d) { decimal = d; });
  };
  struct Case {
    std::string value;
    std::string wholeSays, decimalSays;
  };
  // Both end with the opening quote; a row adds the value as typed and the closing quote.
  const std::string w = "--n needs a whole number from 1 to 8, not '";
  const std::string d = "--n needs a number from 0.25 to 4, not '";
  // Both bounds belong to the range: 1 and 8 are taken as whole numbers, 0.25 and 4 as decimals,
  // while 0.249 and 4.001 lie just outside. "8" is fine for the first option and too large for the
  // second. The value is quoted unchanged, a leading blank included.
  for (const Case& c : std::vector<Case>{{"1", "", ""},
                                         {"8", "", d + "8'"},
                                         {"4", "", ""},
                                         {"0", w + "0'", d + "0'"},
                                         {"9", w + "9'", d + "9'"},
                                         {"0.25", w + "0.25'", ""},
                                         {".25", w + ".25'", ""},
                                         {"4.", w + "4.'", ""},
                                         {"0.249", w + "0.249'", d + "0.249'"},
                                         {"4.001", w + "4.001'", d + "4.001'"},
                                         {" 1", w + " 1'", d + " 1'"},
                                         {"0x1p-2", w + "0x1p-2'", d + "0x1p-2'"}}) {
    EXPECT_EQ(refusal(decimalOption, c.value), c.decimalSays) << c.value;
    EXPECT_EQ(refusal(wholeOption, c.value), c.wholeSays) << c.value;
  }
  EXPECT_EQ(refusal(unitOption, "0"),
            "--n needs a whole number of nanoseconds from 1 to 8, not '0'");
  // The table checks only the wording. These last calls show that an accepted value also arrives.
  EXPECT_EQ(refusal(wholeOption, "7"), "");
  EXPECT_EQ(whole, 7);
  EXPECT_EQ(refusal(decimalOption, ".5"), "");
  EXPECT_EQ(decimal, 0.5);
}

}  // namespace
}  // namespace vemu
