// The playback on a fake intro and a fake clock: every seek within the run whichever way it
// goes, what each command tells and for how long, the mark and the state; and on the live runner
// (on a fake real clock), a seek back that plays a new run to its moment.
#include "platform/player/playback.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/live/live_runner.h"
#include "platform/period/period_time.h"
#include "platform/player/commands.h"
#include "support/fake_clock.h"
#include "support/standing.h"

namespace vemu {
namespace {

// One time of day for all the tests here. The live test gives it to both the runner and the
// playback, so that both reckon with the same run.
constexpr TimeOfDay evening{21, 7, 33, 41};
constexpr std::int64_t second = 1'000'000'000;

// An intro that goes where it is sent, at once.
struct FakeIntro : Transport {
  // Keeps each target in order, so a test can tell no seek from a seek to where the intro already
  // stood.
  void seek(std::int64_t periodTime) override {
    seeks.push_back(periodTime);
    at = periodTime;
  }
  std::int64_t position() const override { return at; }
  void setPaused(bool paused) override { still = paused; }
  bool paused() const override { return still; }
  void setSpeed(double speed) override { pace = speed; }
  double speed() const override { return pace; }

  std::int64_t at = 0;
  bool still = false;
  double pace = 1;
  std::vector<std::int64_t> seeks;
};

// The clock given to the playback reads `now` through this object, so a test moves time by
// changing the field. The fixture has to stay where it was made, since both the clock and the
// playback hold its address.
struct Fixture {
  Fixture() { playback.control(&intro); }
  std::int64_t now = 0;
  Playback playback{evening, [this] { return now; }};
  FakeIntro intro;
};

// The last refresh that shows before the run ends.
std::int64_t lastRefresh(std::int64_t duration) {
  // Strictly before the end: a refresh that falls exactly on the run's end doesn't count as shown.
  std::int64_t k = 0;
  while (periodTimeOfRefresh(k + 1) < duration) ++k;
  return periodTimeOfRefresh(k);
}

struct SeekCase {
  const char* command;
  std::int64_t from;  // seconds; negative: that far before the run's end
  bool paused;
  std::int64_t to;  // seconds, likewise; `atEnd` for the last refresh
};
// Stands for the last refresh, both as a start and as a target. It is far beyond the length of a
// run in seconds, and moment() tests for it before it looks at the sign.
constexpr std::int64_t atEnd = 1'000'000;

class PlaybackSeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(PlaybackSeekTest, LandsOnARefreshWithinTheRun) {
  const SeekCase c = GetParam();
  Fixture f;
  const std::int64_t duration = f.playback.duration();
  // The cases start as late as 30 s and expect unclamped landings at 11 and 20 s, so the run has
  // to be longer than that.
  ASSERT_GT(duration, 60 * second);
  // Turns a case's seconds into nanoseconds of the run: 11 becomes 11'000'000'000, and -2 becomes
  // two seconds before the end.
  const auto moment = [&](std::int64_t s) {
    if (s == atEnd) return lastRefresh(duration);
    return s < 0 ? duration + s * second : s * second;
  };
  // Set directly and not by a seek, so that the list of seeks holds just what the command did.
  f.intro.at = moment(c.from);
  f.intro.still = c.paused;
  ASSERT_TRUE(f.playback.perform(c.command));
  // A command held back by either end of the run still seeks, once: second-back at 0 seeks to 0.
  ASSERT_EQ(f.intro.seeks.size(), 1u);
  // Whole seconds are refreshes.
  EXPECT_EQ(f.intro.seeks[0], moment(c.to));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackSeekTest,
    ::testing::Values(SeekCase{"start", 30, false, 0}, SeekCase{"second-back", 0, false, 0},
                      SeekCase{"ten-seconds-back", 3, true, 0},
                      SeekCase{"second-on", 10, false, 11},
                      SeekCase{"ten-seconds-on", 10, true, 20}, SeekCase{"end", 0, false, atEnd},
                      SeekCase{"end", atEnd, true, atEnd},
                      SeekCase{"second-on", atEnd, false, atEnd},
                      SeekCase{"ten-seconds-on", -2, false, atEnd},
                      SeekCase{"step-on", atEnd, true, atEnd}, SeekCase{"step-back", 0, true, 0}),
    [](const auto& param) {
      // Test names may hold only letters, digits and underscores and must differ, so the hyphens
      // are replaced and the index is added: ten_seconds_back_2.
      std::string name = std::string(param.param.command) + "_" + std::to_string(param.index);
      for (char& ch : name) ch = ch == '-' ? '_' : ch;
      return name;
    });

TEST(PlaybackTest, StepsOnlyWhilePausedAndTellsWhereTheyLanded) {
  Fixture f;
  f.playback.perform("step-on");
  // While the intro plays, a step is dropped and not kept for the pause that follows.
  EXPECT_TRUE(f.intro.seeks.empty());
  f.playback.perform("pause");
  f.playback.perform("step-on");
  f.playback.perform("step-on");
  f.playback.perform("step-back");
  // Each step starts from where the one before landed: from refresh 0 to 1, to 2, and back to 1.
  EXPECT_EQ(f.intro.seeks,
            (std::vector<std::int64_t>{periodTimeOfRefresh(1), periodTimeOfRefresh(2),
                                       periodTimeOfRefresh(1)}));
  // Refresh 1 is at 16.67 ms, and the milliseconds are cut off, not rounded.
  EXPECT_EQ(f.playback.message(), "0:00.016");
}

struct TellCase {
  std::vector<const char*> commands;
  bool paused;
  const char* message;
};

class PlaybackTellTest : public ::testing::TestWithParam<TellCase> {};

TEST_P(PlaybackTellTest, TellsOfTheLastCommandForTheMessageTime) {
  const TellCase c = GetParam();
  Fixture f;
  f.intro.at = 16 * second;
  f.intro.still = c.paused;
  // All the commands come at the same moment of the fake clock, so the last message has to replace
  // the earlier ones at once, not wait for them to run out.
  for (const char* command : c.commands) f.playback.perform(command);
  EXPECT_EQ(f.playback.message(), c.message);
  // The message shows for messageShows nanoseconds: still there one before that time is up, gone
  // when it is reached.
  f.now += Playback::messageShows - 1;
  EXPECT_EQ(f.playback.message(), c.message);
  f.now += 1;
  EXPECT_EQ(f.playback.message(), "");
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PlaybackTellTest,
    ::testing::Values(TellCase{{"pause"}, false, "paused"}, TellCase{{"pause"}, true, "playing"},
                      TellCase{{"faster", "faster"}, false, "speed 4x"},
                      TellCase{{"slower"}, false, "speed 0.5x"},
                      TellCase{{"loop"}, false, "loop on"},
                      TellCase{{"loop", "loop"}, false, "loop off"},
                      TellCase{{"look"}, false, "look: sharp"},
                      TellCase{{"second-on"}, false, "0:17.000  proverbs-and-banner"},
                      TellCase{{"start"}, false, "0:00.000  start-up"}));

// Each step doubles or halves the speed, and the ends stay put. A speed between two steps goes to
// the next one in the direction asked: 1.5 up to 2 or down to 1.
TEST(PlaybackTest, SpeedsGoThroughAQuarterToFourTimes) {
  EXPECT_EQ(nextSpeed(1, true), 2);
  EXPECT_EQ(nextSpeed(4, true), 4);
  EXPECT_EQ(nextSpeed(0.5, false), 0.25);
  EXPECT_EQ(nextSpeed(0.25, false), 0.25);
  EXPECT_EQ(nextSpeed(1.5, false), 1);  // from a speed given on the command line
  EXPECT_EQ(nextSpeed(1.5, true), 2);
}

TEST(PlaybackTest, MarksSpeedAndLoopUntilTheyAreAsUsual) {
  Fixture f;
  EXPECT_EQ(f.playback.mark(), "");
  f.playback.perform("faster");
  EXPECT_EQ(f.playback.mark(), "2x");
  f.playback.perform("loop");
  EXPECT_EQ(f.playback.mark(), "2x loop");
  f.playback.perform("slower");
  // One step down from 2 is the usual speed, which has no mark, so only the loop is left.
  EXPECT_EQ(f.playback.mark(), "loop");
  f.playback.perform("loop");
  EXPECT_EQ(f.playback.mark(), "");
}

TEST(PlaybackTest, StateIsWhatTheFrontEndShows) {
  Fixture f;
  f.intro.at = 16 * second + 250'000'000;
  f.playback.perform("pause");
  f.playback.perform("help");
  const PlaybackState state = f.playback.state();
  EXPECT_EQ(state.position, f.intro.at);
  EXPECT_TRUE(state.paused);
  EXPECT_EQ(state.scene, "proverbs-and-banner");
  // Showing the help puts up no message, so the one from the pause is still there.
  EXPECT_EQ(state.message, "paused");
  EXPECT_EQ(state.duration, f.playback.duration());
  EXPECT_TRUE(state.help);
  EXPECT_FALSE(state.ended);
  f.playback.perform("help");
  EXPECT_FALSE(f.playback.state().help);
  EXPECT_FALSE(f.playback.perform("no-such-command"));
}

// Counts what only a front end does.
struct FakeFrontEnd : FrontEnd {
  void toggleFullscreen() override { ++fullscreens; }
  // The conditional names one of the two counters itself, so the increment goes to that field.
  void saveScreenshot(bool asShown) override { ++(asShown ? shown : exact); }
  void quit() override { ++quits; }
  int fullscreens = 0, exact = 0, shown = 0, quits = 0;
};

TEST(PlaybackTest, HelpGoesAtAnyKeyWhichDoesNothingElseButTheScreenshots) {
  Fixture f;
  FakeFrontEnd frontEnd;
  f.playback.serve(&frontEnd);
  // pressed() is the way of a key press, where a shown help comes first; perform() carries out a
  // command directly.
  f.playback.pressed(commandNamed("help"));
  ASSERT_TRUE(f.playback.helpShown());
  f.playback.pressed(commandNamed("screenshot"));
  f.playback.pressed(commandNamed("shown-screenshot"));
  EXPECT_TRUE(f.playback.helpShown());
  EXPECT_EQ(frontEnd.exact, 1);
  EXPECT_EQ(frontEnd.shown, 1);
  for (const char* key : {"pause", "quit", "fullscreen", "help", ""}) {
    // The first round finds the help still open after the screenshots; later ones have to open it
    // again, as the key before closed it.
    if (!f.playback.helpShown()) f.playback.pressed(commandNamed("help"));
    ASSERT_TRUE(f.playback.helpShown());
    f.playback.pressed(commandNamed(key));  // "": a key that asks for nothing
    // The help key closes the help too and doesn't open it again in the same press.
    EXPECT_FALSE(f.playback.helpShown()) << key;
  }
  // The pause in the loop only closed the help, so the intro still plays.
  EXPECT_FALSE(f.intro.still);
  EXPECT_EQ(frontEnd.quits + frontEnd.fullscreens, 0);
  // With the help gone, the same commands now reach the front end, which shows that the loop's
  // presses were held back by the help alone.
  f.playback.pressed(commandNamed("fullscreen"));
  f.playback.pressed(commandNamed("quit"));
  EXPECT_EQ(frontEnd.fullscreens, 1);
  EXPECT_EQ(frontEnd.quits, 1);
}

TEST(PlaybackTest, WithoutAnIntroOnlyWhatNeedsNoneActs) {
  Fixture f;
  f.playback.control(nullptr);
  // No front end is served either, so commands such as quit and fullscreen have to cope without
  // one.
  for (const Command& command : commands()) f.playback.perform(command.name);
  EXPECT_TRUE(f.intro.seeks.empty());
  EXPECT_TRUE(f.playback.state().ended);
  EXPECT_TRUE(f.playback.loops());  // loop and look need no intro
}

// How many runs the runner has played.
struct RunCount : Observer {
  // Relies on one call for each run, so the count tells whether a seek went on in the same run or
  // began a new one. It is atomic so that it may be raised on another thread than the test's.
  void watch(const Display&) override { ++runs; }
  std::atomic<int> runs{0};
};

// Where the intro stands after a seek to `moment`: there, or at the end of the operation going
// on then, before the next refresh.
void expectStandingAt(const LiveRunner& runner, std::int64_t moment) {
  const auto at = test::standingAfterSeek(runner);
  ASSERT_TRUE(at);
  EXPECT_GE(*at, moment);
  // For 10 s, which is refresh 600, the bound is refresh 601: the intro may stand up to about 16.7
  // ms past the moment.
  EXPECT_LT(*at, periodTimeOfRefresh(firstRefreshFrom(moment) + 1));
}

TEST(PlaybackTest, ASeekBackPlaysANewRunToItsMoment) {
  // The runner gets the addresses of the clock and the count. They are declared before it and so
  // outlive it, as the runner does the playback that controls it.
  test::FakeClock clock;
  LiveHostOptions options;
  options.timeOfDay = evening;
  options.clock = &clock;
  // Paused, the runner comes to rest after each seek, so there is a position to wait for, and
  // step-back acts at all.
  options.paused = true;
  RunCount count;
  LiveRunner runner(options, &count);
  Playback playback(evening);
  playback.control(&runner);
  ASSERT_TRUE(test::standingAfterSeek(runner));
  playback.seekTo(20 * second);
  expectStandingAt(runner, 20 * second);
  // The first run was still before 20 s and could play on to it, so no new one was needed.
  EXPECT_EQ(count.runs, 1);
  playback.perform("ten-seconds-back");
  expectStandingAt(runner, 10 * second);
  // 10 s lies behind where the intro stood. A run can't go backwards, so a second one plays from
  // its start up to there.
  EXPECT_EQ(count.runs, 2);
  playback.perform("end");
  // The run stands still at its first poll at or after the last refresh: within that refresh.
  const std::int64_t last = lastRefresh(playback.duration());
  expectStandingAt(runner, last);
  playback.perform("step-back");
  expectStandingAt(runner, periodTimeOfRefresh(firstRefreshFrom(last) - 1));
  // The seek to the end went forward within the second run; only the step back from there took a
  // third.
  EXPECT_EQ(count.runs, 3);
}

}  // namespace
}  // namespace vemu
