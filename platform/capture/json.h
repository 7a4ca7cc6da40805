#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

namespace vemu::capture {

// A manifest's entry, its fields in the order they are added.
using Json = nlohmann::ordered_json;

// Nanoseconds as seconds, every digit exact: 69795409000 as 69.795409000.
std::string exactSeconds(std::int64_t nanoseconds);

// Writes the entries as a JSON array, one a line. The fields named in `secondsFields` hold
// nanoseconds and are written with exactSeconds(); every other floating-point value is a single-
// precision one and is written with the float's shortest digits (54925.445, not 54925.4453125);
// null when it is not finite. Both by hand: nlohmann-json prints a double with digits that read
// back as the same double but not always the fewest (67.28169247700001 for 67.281692477 s, in
// 629 of 400000 random times; 245.83886999999999 for the float 245.83887). Throws OutputError
// naming `shownAs` on failure.
void writeJsonArray(const std::string& path, const Json& entries, const std::string& shownAs,
                    std::initializer_list<std::string_view> secondsFields = {});

}  // namespace vemu::capture
