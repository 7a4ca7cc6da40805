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

// Moments that have a frame in a recording: the refresh at or after period time `t`, and the
// one `n` refreshes after (before, for n < 0) the refresh at or before `t`, whose frame shows at
// `t`; never before the first.
std::int64_t refreshAtOrAfter(std::int64_t t);
std::int64_t refreshesFrom(std::int64_t t, std::int64_t n);

}  // namespace vemu
