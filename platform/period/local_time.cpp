/*
 * Gets a time of day from the system clock or from text, to hundredths of a second; text is
 * checked in full before the caller's value changes.
 */
#include "platform/period/local_time.h"

#include <charconv>
#include <ctime>

namespace vemu {

namespace {

// Two decimal digits at text[at], at most `high`. Digits only: from_chars alone takes "-0".
bool twoDigits(std::string_view text, std::size_t at, int high, int& value) {
  if (at + 2 > text.size()) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!isDigit(text[at]) || !isDigit(text[at + 1])) return false;
  int parsed = 0;
  std::from_chars(text.data() + at, text.data() + at + 2, parsed);
  if (parsed > high) return false;
  value = parsed;
  return true;
}

}  // namespace

TimeOfDay localTimeOfDay() {
  std::timespec now{};
  std::timespec_get(&now, TIME_UTC);
  std::tm local{};
  localtime_r(&now.tv_sec, &local);
  // Whole hundredths, rounded down: 987,654,321 ns gives 98.
  return TimeOfDay{local.tm_hour, local.tm_min, local.tm_sec,
                   static_cast<int>(now.tv_nsec / 10'000'000)};
}

bool parseTimeOfDay(std::string_view text, TimeOfDay& time) {
  TimeOfDay t;
  // The length test comes first, so that positions 2 and 5 exist before they are read.
  const bool clock = (text.size() == 8 || text.size() == 11) && text[2] == ':' && text[5] == ':' &&
                     twoDigits(text, 0, 23, t.hours) && twoDigits(text, 3, 59, t.minutes) &&
                     twoDigits(text, 6, 59, t.seconds);
  if (!clock) return false;
  // Eight characters leave the hundredths at their default; eleven need a point and two more
  // digits.
  if (text.size() == 11 && !(text[8] == '.' && twoDigits(text, 9, 99, t.hundredths))) {
    return false;
  }
  time = t;
  return true;
}

}  // namespace vemu
