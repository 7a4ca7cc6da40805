/*
 * Formats a manifest as text and writes it to a file. entryText() picks each field's form, through
 * exactSeconds(), floatText() or the library's dump(), and writeJsonArray() joins the entries.
 */
#include "platform/capture/json.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/output_error/output_error.h"

namespace vemu::capture {

namespace {

std::string floatText(float number) {
  if (!std::isfinite(number)) return "null";
  char digits[32];
  // to_chars() adds no terminating zero, so the string ends at the pointer it returns.
  return std::string(digits, std::to_chars(digits, digits + sizeof digits, number).ptr);
}

std::string entryText(const Json& entry, std::initializer_list<std::string_view> secondsFields) {
  if (!entry.is_object()) return entry.dump();
  std::string text = "{";
  for (const auto& [key, value] : entry.items()) {
    if (text.size() > 1) text += ", ";
    text += Json(key).dump() + ": ";
    const bool seconds =
        std::find(secondsFields.begin(), secondsFields.end(), key) != secondsFields.end();
    if (seconds) {
      text += exactSeconds(value.get<std::int64_t>());
    } else if (value.is_number_float()) {
      text += floatText(static_cast<float>(value.get<double>()));
    } else {
      text += value.dump();
    }
  }
  return text + "}";
}

}  // namespace

std::string exactSeconds(std::int64_t nanoseconds) {
  char digits[32];
  // The sign is taken apart first, as whole seconds can lose it: -500000000 divides to 0, yet has
  // to come out as -0.500000000.
  const char* sign = nanoseconds < 0 ? "-" : "";
  const std::int64_t magnitude = nanoseconds < 0 ? -nanoseconds : nanoseconds;
  std::snprintf(digits, sizeof digits, "%s%lld.%09lld", sign,
                static_cast<long long>(magnitude / 1'000'000'000),
                static_cast<long long>(magnitude % 1'000'000'000));
  return digits;
}

void writeJsonArray(const std::string& path, const Json& entries, const std::string& shownAs,
                    std::initializer_list<std::string_view> secondsFields) {
  // The whole text is built before the file is opened, so a value that cannot be formatted throws
  // while the path is still untouched.
  std::string text = "[";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += i ? ",\n  " : "\n  ";
    text += entryText(entries[i], secondsFields);
  }
  text += entries.empty() ? "]\n" : "\n]\n";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) failToWrite(shownAs);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  // fclose() is called even after a short write, and its own failure counts, because buffered
  // bytes may reach the file only then.
  if (std::fclose(file) != 0 || !written) failToWrite(shownAs);
}

}  // namespace vemu::capture
