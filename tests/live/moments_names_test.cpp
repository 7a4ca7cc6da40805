// How the user names moments (--start, the messages over the picture), and the refreshes the
// player's keys go to.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/moments.h"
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

}  // namespace
}  // namespace vemu
