// How the user names moments (--start, the messages over the picture), and the moments the
// player's keys go to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "platform/moments/moments.h"
#include "platform/period/period_time.h"

namespace vemu {
namespace {

constexpr std::int64_t ms = 1'000'000;

TEST(MomentNameTest, SecondsMinutesOrAScene) {
  const std::vector<SceneSpan> scenes{{"start-up", 0, 6'012 * ms},
                                      {"opening-titles", 6'012 * ms, 10'231 * ms}};
  struct Case {
    const char* text;
    std::optional<std::int64_t> moment;
  };
  for (const Case c :
       {Case{"46.5", 46'500 * ms}, Case{"0", 0}, Case{"0:46.5", 46'500 * ms},
        Case{"1:02.250", 62'250 * ms}, Case{"opening-titles", 6'012 * ms}, Case{"", std::nullopt},
        Case{"-1", std::nullopt}, Case{"+3", std::nullopt}, Case{"1:60", std::nullopt},
        Case{"1:", std::nullopt}, Case{":5", std::nullopt}, Case{"1e3", std::nullopt},
        Case{"inf", std::nullopt}, Case{"greetings", std::nullopt}, Case{"4.5s", std::nullopt}}) {
    EXPECT_EQ(parseMoment(c.text, scenes), c.moment) << '"' << c.text << '"';
  }
}

TEST(MomentNameTest, FormatsAsMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(formatMoment(0), "0:00.000");
  EXPECT_EQ(formatMoment(62'250 * ms + 999'999), "1:02.250");
  EXPECT_EQ(formatMoment(refreshTime(4187)), "1:09.783");
}

// The keys step from the refresh whose frame shows, also when the intro stands a little past it
// (after an operation that went over it).
TEST(MomentNameTest, RefreshesCountFromTheFrameThatShows) {
  const std::int64_t past = refreshTime(100) + 300'000;
  EXPECT_EQ(refreshesFrom(past, 0), refreshTime(100));
  EXPECT_EQ(refreshesFrom(past, -1), refreshTime(99));
  EXPECT_EQ(refreshesFrom(past, 1), refreshTime(101));
  EXPECT_EQ(refreshesFrom(refreshTime(100), -1), refreshTime(99));
  EXPECT_EQ(refreshesFrom(refreshTime(100), 60), refreshTime(160));
  EXPECT_EQ(refreshesFrom(refreshTime(3), -60), 0);
  EXPECT_EQ(refreshAtOrAfter(past), refreshTime(101));
  EXPECT_EQ(refreshAtOrAfter(refreshTime(7)), refreshTime(7));
}

TEST(MomentsTest, SpeedsGoThroughAQuarterToFourTimes) {
  EXPECT_EQ(nextSpeed(1, true), 2);
  EXPECT_EQ(nextSpeed(4, true), 4);
  EXPECT_EQ(nextSpeed(0.5, false), 0.25);
  EXPECT_EQ(nextSpeed(0.25, false), 0.25);
  EXPECT_EQ(nextSpeed(1.5, false), 1);  // from a speed given on the command line
  EXPECT_EQ(nextSpeed(1.5, true), 2);
}

// The keys' moments against the scenes of the run itself.
TEST(MomentsTest, ScenesAndTheEndBoundTheSeeks) {
  Moments moments(nominalTimeOfDay);
  const std::vector<SceneSpan>& scenes = moments.scenes();
  ASSERT_EQ(scenes.size(), 9u);
  EXPECT_EQ(scenes[1].name, "opening-titles");
  const SceneSpan& last = scenes.back();
  const std::int64_t end = last.start + last.length;
  EXPECT_EQ(moments.within(end + 10'000 * ms), refreshesFrom(end - 1, 0));
  EXPECT_LT(moments.within(end), end);
  const std::int64_t titles = refreshAtOrAfter(scenes[1].start);
  EXPECT_EQ(moments.sceneStart(0, true), titles);
  EXPECT_EQ(moments.sceneStart(titles, true), refreshAtOrAfter(scenes[2].start));
  EXPECT_EQ(moments.sceneStart(end - 1, true), std::nullopt);
  // Back: the scene's own start, unless that was less than a second ago.
  EXPECT_EQ(moments.sceneStart(titles + 1'500 * ms, false), titles);
  EXPECT_EQ(moments.sceneStart(titles + 500 * ms, false), 0);
  EXPECT_EQ(moments.describe(titles), formatMoment(titles) + "  opening-titles");
  EXPECT_EQ(moments.named("greetings"), scenes[6].start);
  EXPECT_EQ(moments.named("0:46.5"), 46'500 * ms);
}

}  // namespace
}  // namespace vemu
