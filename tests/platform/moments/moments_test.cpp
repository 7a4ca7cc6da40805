// How the user names moments (--start, the messages over the picture), and the moments the
// player's keys go to.
#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>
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
  for (const Case c : {Case{"46.5", 46'500 * ms},
                       Case{"0", 0},
                       Case{".5", 500 * ms},
                       Case{"5.", 5'000 * ms},
                       Case{"0:46.5", 46'500 * ms},
                       Case{"0:.5", 500 * ms},
                       Case{"1:02.250", 62'250 * ms},
                       Case{"1:5", 65'000 * ms},
                       Case{"46.066666667", 46'066'666'667},
                       Case{"opening-titles", 6'012 * ms},
                       Case{"Opening-Titles", 6'012 * ms},
                       Case{"START-UP", 0},
                       Case{"", std::nullopt},
                       Case{".", std::nullopt},
                       Case{"0:.", std::nullopt},
                       Case{"-1", std::nullopt},
                       Case{"+3", std::nullopt},
                       Case{" 3", std::nullopt},
                       Case{"3 ", std::nullopt},
                       Case{"1:60", std::nullopt},
                       Case{"1.:00", std::nullopt},
                       Case{".5:00", std::nullopt},
                       Case{"1:", std::nullopt},
                       Case{":5", std::nullopt},
                       Case{"1:2:3", std::nullopt},
                       Case{"1e3", std::nullopt},
                       Case{"1e1", std::nullopt},
                       Case{"0x10", std::nullopt},
                       Case{"inf", std::nullopt},
                       Case{"1.0000000001", std::nullopt},
                       Case{"opening titles", std::nullopt},
                       Case{"greetings", std::nullopt},
                       Case{"4.5s", std::nullopt}}) {
    EXPECT_EQ(parseMoment(c.text, scenes), c.moment) << '"' << c.text << '"';
  }
}

// A typo is told the names, the nearest first; a name is known in any case without a run.
TEST(MomentNameTest, UnknownNamesListTheScenesNearestFirst) {
  struct Case {
    const char* typed;
    const char* nearest;
  };
  for (const Case c :
       {Case{"greeting", "greetings"}, Case{"GREETNGS", "greetings"}, Case{"cube", "rotating-cube"},
        Case{"titles", "opening-titles"}, Case{"startup", "start-up"},
        Case{"ball", "bouncing-ball"}, Case{"credits", "credits-and-closing-line"}}) {
    const std::vector<std::string_view> names = namesNearest(c.typed);
    ASSERT_EQ(names.size(), sceneNames().size());
    EXPECT_EQ(names.front(), c.nearest) << c.typed;
    const std::string says = noMomentSays("--start", c.typed);
    EXPECT_EQ(says.find('\n'), std::string::npos);
    EXPECT_TRUE(says.starts_with("--start needs seconds, m:ss.fff or a scene's name, not '" +
                                 std::string(c.typed) +
                                 "'; the scenes, nearest first: " + c.nearest + ", "))
        << says;
    for (const std::string_view name : sceneNames()) {
      EXPECT_NE(says.find(name), std::string::npos) << says << " lacks " << name;
    }
  }
  // Not a word: no names to offer.
  EXPECT_EQ(noMomentSays("--from", "1:60"),
            "--from needs seconds, m:ss.fff or a scene's name, not '1:60'");
  EXPECT_EQ(sceneNamed("Rotating-CUBE"), "rotating-cube");
  EXPECT_EQ(sceneNamed("rotating cube"), std::nullopt);
}

TEST(MomentNameTest, FormatsAsMinutesSecondsAndMilliseconds) {
  EXPECT_EQ(formatMoment(0), "0:00.000");
  EXPECT_EQ(formatMoment(62'250 * ms + 999'999), "1:02.250");
  EXPECT_EQ(formatMoment(periodTimeOfRefresh(4187)), "1:09.783");
}

// The keys step from the refresh whose frame shows, also when the intro stands a little past it
// (after an operation that went over it).
TEST(MomentNameTest, RefreshesCountFromTheFrameThatShows) {
  const std::int64_t past = periodTimeOfRefresh(100) + 300'000;
  EXPECT_EQ(refreshesFrom(past, 0), periodTimeOfRefresh(100));
  EXPECT_EQ(refreshesFrom(past, -1), periodTimeOfRefresh(99));
  EXPECT_EQ(refreshesFrom(past, 1), periodTimeOfRefresh(101));
  EXPECT_EQ(refreshesFrom(periodTimeOfRefresh(100), -1), periodTimeOfRefresh(99));
  EXPECT_EQ(refreshesFrom(periodTimeOfRefresh(100), 60), periodTimeOfRefresh(160));
  EXPECT_EQ(refreshesFrom(periodTimeOfRefresh(3), -60), 0);
  EXPECT_EQ(refreshAtOrAfter(past), periodTimeOfRefresh(101));
  EXPECT_EQ(refreshAtOrAfter(periodTimeOfRefresh(7)), periodTimeOfRefresh(7));
}

// The names a user types are those the run reports at the scenes' ends.
TEST(MomentsTest, TheIntrosTableNamesTheScenesOfARun) {
  std::vector<std::string_view> reported;
  const std::vector<SceneSpan> run = sceneTable(TimeOfDay{7, 31, 15, 42});
  for (const SceneSpan& scene : run) reported.push_back(scene.name);
  const std::span<const std::string_view> table = sceneNames();
  EXPECT_EQ(reported, std::vector<std::string_view>(table.begin(), table.end()));
}

// Every refresh of the run, printed in each way a moment is printed and read back, is that
// refresh: the picture a printed time was taken from.
TEST(MomentsTest, EveryPrintedRefreshReadsBackAsItself) {
  Moments moments(nominalTimeOfDay);
  const std::int64_t last = moments.within(moments.end());
  int refreshes = 0;
  for (std::int64_t k = 0; periodTimeOfRefresh(k) <= last; ++k, ++refreshes) {
    const std::int64_t at = periodTimeOfRefresh(k);
    const std::string printed = formatMoment(at);
    const std::string described = moments.describe(at);
    const std::int64_t milliseconds = at / ms;
    const std::string seconds = std::to_string(milliseconds / 1000) + "." +
                                std::to_string(1000 + milliseconds % 1000).substr(1);
    for (const std::string& text : {printed, described.substr(0, described.find(' ')), seconds}) {
      const auto read = moments.named(text);
      ASSERT_TRUE(read) << text;
      ASSERT_EQ(moments.within(*read), at) << "refresh " << k << " printed as " << text;
    }
  }
  EXPECT_GT(refreshes, 4000);
}

// --list-scenes: each start plus its length is the next start, the last one's end is the
// run's, and each start typed back lands where the scene's name does.
TEST(MomentsTest, ListedScenesAddUpAndLandWhereTheirNamesDo) {
  for (const TimeOfDay timeOfDay : {nominalTimeOfDay, TimeOfDay{0, 0, 0, 0},
                                    TimeOfDay{7, 31, 15, 42}, TimeOfDay{23, 59, 59, 99}}) {
    Moments moments(timeOfDay);
    const std::vector<SceneSpan> listed = moments.listed();
    ASSERT_EQ(listed.size(), moments.scenes().size());
    EXPECT_EQ(listed.front().start, 0);
    for (std::size_t i = 0; i < listed.size(); ++i) {
      const SceneSpan& scene = listed[i];
      EXPECT_EQ(scene.start % ms, 0);
      EXPECT_EQ(scene.length % ms, 0);
      const std::int64_t next =
          i + 1 < listed.size() ? listed[i + 1].start : moments.end() / ms * ms;
      EXPECT_EQ(scene.start + scene.length, next) << scene.name;
      const auto typed = moments.named(formatMoment(scene.start));
      ASSERT_TRUE(typed);
      EXPECT_EQ(moments.within(*typed), moments.within(*moments.named(scene.name))) << scene.name;
    }
  }
}

// A copy made before the scenes are known shares them once they are: one run for a program.
TEST(MomentsTest, CopiesShareTheScenesRun) {
  Moments first(nominalTimeOfDay);
  Moments second = first;
  EXPECT_EQ(&first.scenes(), &second.scenes());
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
  EXPECT_EQ(moments.named("Greetings"), scenes[6].start);
  EXPECT_EQ(moments.named("greeting"), std::nullopt);
  EXPECT_EQ(moments.end(), end);
  EXPECT_EQ(moments.named("0:46.5"), 46'500 * ms);
}

}  // namespace
}  // namespace vemu
