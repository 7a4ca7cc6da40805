#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/moments/scene_table.h"

namespace vemu {

// A moment of the run as the user names it: seconds ("46.5", ".5", "5."), minutes and seconds
// ("0:46.5", "1:02.250"), or a scene's name in any case (its start). Nothing when it is none
// of these. Seconds are decimal digits as the programs read every number: no sign, exponent or
// space.
std::optional<std::int64_t> parseMoment(std::string_view text,
                                        const std::vector<SceneSpan>& scenes);

// The scene's name that `text` is regardless of case, from the intro's table (no run needed).
std::optional<std::string_view> sceneNamed(std::string_view text);

// What a moment is, for "--start needs ...".
inline constexpr const char* momentNeeds = "seconds, m:ss.fff or a scene's name";

// What is wrong with text that names no moment, in one line: "OPTION needs seconds, m:ss.fff or
// a scene's name, not 'TEXT'", and for a word, the scenes' names with the nearest first.
std::string noMomentSays(std::string_view option, std::string_view text);

// The scenes' names ordered by how near each is to `text`, regardless of case: those that
// hold it first, then by edit distance; in the run's order among equals.
std::vector<std::string_view> namesNearest(std::string_view text);

// Period time as minutes, seconds and milliseconds, rounded down: "1:02.250". Read back, it is
// the refresh it was printed from (see refreshAtOrAfter): refreshes are more than a millisecond
// apart.
std::string formatMoment(std::int64_t periodTime);

// Moments that have a frame in a recording: the refresh at or after period time `t`, and the
// one `n` refreshes after (before, for n < 0) the refresh at or before `t`, whose frame shows at
// `t`; never before the first.
std::int64_t refreshAtOrAfter(std::int64_t t);
std::int64_t refreshesFrom(std::int64_t t, std::int64_t n);

// Where a player's keys take a run at this time of day: moments with a frame, within the run.
// The scenes come from the same run on the virtual host, the first time they are needed; copies
// share them, so a program plays that run once.
class Moments {
 public:
  explicit Moments(TimeOfDay timeOfDay)
      : timeOfDay_(timeOfDay), scenes_(std::make_shared<std::vector<SceneSpan>>()) {}

  TimeOfDay timeOfDay() const { return timeOfDay_; }
  const std::vector<SceneSpan>& scenes();
  // Where the run ends: the end of its last scene.
  std::int64_t end();
  // What is wrong with a moment at or past the end, given as `text` to `option`, in one line:
  // "--start 100 is past the end: the intro lasts 1:09.795 at this time of day".
  std::string pastTheEndSays(std::string_view option, std::string_view text);
  // The scenes as a player lands on them, in whole milliseconds: each starts at the refresh
  // its name goes to, rounded down to the millisecond, and lasts until the next one's start
  // (the last until the end, rounded down alike), so that the starts add up and each one
  // typed back lands where the name does.
  std::vector<SceneSpan> listed();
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
  std::shared_ptr<std::vector<SceneSpan>> scenes_;
};

}  // namespace vemu
