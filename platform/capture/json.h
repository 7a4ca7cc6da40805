#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vemu::capture {

// One flat JSON object, built field by field on one line.
class JsonObject {
 public:
  JsonObject& add(std::string_view key, std::string_view text);
  JsonObject& add(std::string_view key, const char* text) {
    return add(key, std::string_view(text));
  }
  JsonObject& add(std::string_view key, std::int64_t number);
  JsonObject& add(std::string_view key, int number) { return add(key, std::int64_t{number}); }
  JsonObject& add(std::string_view key, std::uint64_t number);
  // The shortest decimal that reads back as the same float; null when it is not finite.
  JsonObject& add(std::string_view key, float number);
  // Nanoseconds written as seconds, exactly.
  JsonObject& addSeconds(std::string_view key, std::int64_t nanoseconds);

  std::string text() const { return text_ + "}"; }

 private:
  JsonObject& field(std::string_view key, std::string_view value);
  std::string text_ = "{";
};

std::string jsonString(std::string_view text);

// Writes the objects as a JSON array, one a line; throws CaptureError on failure.
void writeJsonArray(const std::string& path, const std::vector<JsonObject>& objects);

}  // namespace vemu::capture
