#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/moments/scene_table.h"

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

// The speeds a player goes through, slowest first, and the one after `speed`, or before it;
// `speed` itself at either end.
double nextSpeed(double speed, bool faster);

// Where a player's keys take a run at this time of day: moments with a frame, within the run.
// The scenes come from the same run on the virtual host, the first time they are needed.
class Moments {
 public:
  explicit Moments(TimeOfDay timeOfDay) : timeOfDay_(timeOfDay) {}

  const std::vector<SceneSpan>& scenes();
  // A moment as the user names it (parseMoment); this run's scenes are worked out only for a
  // scene's name.
  std::optional<std::int64_t> named(std::string_view text);
  // The refresh at or after `t`, within the run: from the start to its last refresh.
  std::int64_t within(std::int64_t t);
  // `n` refreshes on from the frame that shows at `position` (back for n < 0).
  std::int64_t byRefreshes(std::int64_t position, std::int64_t n) {
    return within(refreshesFrom(position, n));
  }
  // The next scene's first refresh after `position`, none in the last scene; or back, the
  // start of the scene playing, or of the one before when that started less than a second
  // ago, as a player's "previous" goes.
  std::optional<std::int64_t> sceneStart(std::int64_t position, bool next);
  // "0:16.250  proverbs-and-banner": the moment and its scene.
  std::string describe(std::int64_t t);

 private:
  TimeOfDay timeOfDay_;
  std::vector<SceneSpan> scenes_;
};

}  // namespace vemu
