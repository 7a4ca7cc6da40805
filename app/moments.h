#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/virtual/scene_table.h"

namespace vemu {

// A moment of the run as the user names it: seconds ("46.5"), minutes and seconds ("0:46.5",
// "1:02.250"), or a scene's name (its start). Nothing when it is none of these.
std::optional<std::int64_t> parseMoment(std::string_view text,
                                        const std::vector<SceneSpan>& scenes);

// Period time as minutes, seconds and milliseconds: "1:02.250".
std::string formatMoment(std::int64_t periodTime);

// The refresh at or before period time `t`, and the one at or after it: moments that have a
// frame in a recording.
std::int64_t refreshAtOrBefore(std::int64_t t);
std::int64_t refreshAtOrAfter(std::int64_t t);

}  // namespace vemu
