#include "platform/capture/json.h"

#include <charconv>
#include <cmath>
#include <cstdio>

#include "platform/capture/capture_error.h"

namespace vemu::capture {

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", static_cast<unsigned>(c));
      out += escaped;
    } else {
      out += c;
    }
  }
  return out + "\"";
}

JsonObject& JsonObject::field(std::string_view key, std::string_view value) {
  if (text_.size() > 1) text_ += ", ";
  text_ += jsonString(key);
  text_ += ": ";
  text_ += value;
  return *this;
}

JsonObject& JsonObject::add(std::string_view key, std::string_view text) {
  return field(key, jsonString(text));
}

JsonObject& JsonObject::add(std::string_view key, std::int64_t number) {
  return field(key, std::to_string(number));
}

JsonObject& JsonObject::add(std::string_view key, std::uint64_t number) {
  return field(key, std::to_string(number));
}

JsonObject& JsonObject::add(std::string_view key, float number) {
  if (!std::isfinite(number)) return field(key, "null");
  char digits[32];
  const auto end = std::to_chars(digits, digits + sizeof digits, number).ptr;
  return field(key, std::string_view(digits, static_cast<std::size_t>(end - digits)));
}

JsonObject& JsonObject::addSeconds(std::string_view key, std::int64_t nanoseconds) {
  char digits[32];
  const char* sign = nanoseconds < 0 ? "-" : "";
  const std::int64_t magnitude = nanoseconds < 0 ? -nanoseconds : nanoseconds;
  std::snprintf(digits, sizeof digits, "%s%lld.%09lld", sign,
                static_cast<long long>(magnitude / 1'000'000'000),
                static_cast<long long>(magnitude % 1'000'000'000));
  return field(key, digits);
}

void writeJsonArray(const std::string& path, const std::vector<JsonObject>& objects) {
  std::string text = "[";
  for (std::size_t i = 0; i < objects.size(); ++i) {
    text += i ? ",\n  " : "\n  ";
    text += objects[i].text();
  }
  text += objects.empty() ? "]\n" : "\n]\n";
  std::FILE* file = std::fopen(path.c_str(), "wb");
  if (!file) failToWrite(path);
  const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
  if (std::fclose(file) != 0 || !written) failToWrite(path);
}

}  // namespace vemu::capture
