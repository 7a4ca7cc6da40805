// Going to any moment on the live host, on a fake clock: a seek ahead or back, or several in a
// row, shows the picture the virtual host samples at that refresh, and the run from there is the
// straight run's, operation by operation and wait by wait, on the same timeline. And at any
// speed the timeline is the nominal one divided by the speed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_runner.h"
#include "platform/period/scene_clock.h"
#include "support/fake_clock.h"
#include "support/recording_host.h"
#include "support/standing.h"

namespace vemu {
namespace {

using test::FakeClock;
using test::standingAfterSeek;
using RecordingLiveHost = test::Recording<LiveHost>;
constexpr std::int64_t ms = 1'000'000;
constexpr TimeOfDay evening{21, 7, 33, 41};

// Hands everything it observes to two observers.
struct Both : Observer {
  Both(Observer& first, Observer& second) : a(first), b(second) {}
  void watch(const Display& d) override { a.watch(d), b.watch(d); }
  void operation(const Operation& op) override { a.operation(op), b.operation(op); }
  void waitStarts(const Screen& s, float l, std::uint64_t i) override {
    a.waitStarts(s, l, i), b.waitStarts(s, l, i);
  }
  void sceneEnds(const Screen& s, std::string_view n) override {
    a.sceneEnds(s, n), b.sceneEnds(s, n);
  }
  void programEnds(const Screen& s) override { a.programEnds(s), b.programEnds(s); }
  Observer& a;
  Observer& b;
};

// The straight run on the virtual host: what it does, and the pictures at some refreshes.
struct StraightRun {
  std::vector<std::string> log;
  std::vector<std::uint64_t> waits;
  std::vector<double> sceneEnds;  // seconds
  std::int64_t end = 0;
  std::int64_t lastRefresh = 0;
  std::map<std::int64_t, Display::Frame> frames;
};

class SamplingHost : public test::RecordingHost {
 public:
  explicit SamplingHost(std::function<void(std::int64_t)> sample)
      : test::RecordingHost(options()), sample_(std::move(sample)) {}

 private:
  static VirtualHostOptions options() {
    VirtualHostOptions o;
    o.timeOfDay = evening;
    return o;
  }
  void refresh(std::int64_t time) override { sample_(time); }
  std::function<void(std::int64_t)> sample_;
};

// Plays the straight run, keeping the frames at `moments` (refreshes).
StraightRun straightRun(const std::vector<std::int64_t>& moments = {}) {
  StraightRun run;
  const SamplingHost* host = nullptr;
  SamplingHost sampling([&](std::int64_t time) {
    run.lastRefresh = time;
    for (const std::int64_t m : moments) {
      if (m == time) host->display()->snapshot(run.frames[m]);
    }
  });
  host = &sampling;
  SceneClock scenes([&] { return double(sampling.now()) * 1e-9; });
  Both both(sampling, scenes);
  Intro(sampling, &both).run();
  run.log = sampling.log;
  run.waits = sampling.waits;
  for (int i = 0; i < scenes.size(); ++i) run.sceneEnds.push_back(scenes.seconds(i));
  run.end = sampling.now();
  return run;
}

const StraightRun& nominal() {
  static const StraightRun run = straightRun();
  return run;
}

// Every run a runner plays, as the observer sees it: one log per intro.
class Runs : public Observer {
 public:
  void watch(const Display&) override { runs.emplace_back(); }
  void operation(const Operation& op) override { runs.back().log.push_back(test::describe(op)); }
  void waitStarts(const Screen&, float, std::uint64_t iterations) override {
    runs.back().waits.push_back(iterations);
  }
  void sceneEnds(const Screen&, std::string_view scene) override {
    runs.back().log.push_back("end " + std::string(scene));
  }
  void programEnds(const Screen&) override {
    runs.back().log.push_back("end of program");
    if (onEnd) onEnd();
  }
  std::function<void()> onEnd;  // on the intro's thread, as its program ends

  struct Run {
    std::vector<std::string> log;
    std::vector<std::uint64_t> waits;
  };
  std::vector<Run> runs;
};

LiveHostOptions liveOptions(FakeClock& clock, bool paused) {
  LiveHostOptions options;
  options.timeOfDay = evening;
  options.clock = &clock;
  options.paused = paused;
  return options;
}

// The run's outcome once it has ended, waited for as long as standingAfterSeek waits.
std::optional<Outcome> ended(const LiveRunner& runner) {
  for (int i = 0; i < 180'000; ++i) {
    if (const auto outcome = runner.outcome()) return outcome;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

enum class Moment { inAWait, midDrawing, atASceneBoundary, lastRefresh };
enum class Way { forward, backward, repeated };

// The refresh each kind of moment names in the straight run.
std::int64_t momentOf(Moment moment) {
  const StraightRun& run = nominal();
  const auto refreshFrom = [](double seconds) {
    return periodTimeOfRefresh(firstRefreshFrom(std::int64_t(seconds * 1e9)));
  };
  switch (moment) {
    case Moment::inAWait:
      return periodTimeOfRefresh(210);  // 3.5 s, the equipment notice's wait
    case Moment::midDrawing:
      return refreshFrom(run.sceneEnds[6] + 1.0);  // the cube, paced by its drawing alone
    case Moment::atASceneBoundary:
      return refreshFrom(run.sceneEnds[1]);  // the first refresh of the proverbs
    case Moment::lastRefresh:
      return run.lastRefresh;
  }
  return 0;
}

struct SeekCase {
  Moment moment;
  Way way;
};

std::string caseName(const ::testing::TestParamInfo<SeekCase>& info) {
  static const char* moments[] = {"InAWait", "MidDrawing", "AtASceneBoundary", "LastRefresh"};
  static const char* ways[] = {"Forward", "Backward", "Repeated"};
  return std::string(moments[int(info.param.moment)]) + ways[int(info.param.way)];
}

class SeekTest : public ::testing::TestWithParam<SeekCase> {};

TEST_P(SeekTest, ShowsTheStraightRunsPictureAndGoesOnAsIt) {
  const SeekCase c = GetParam();
  const std::int64_t target = momentOf(c.moment);
  const StraightRun expected = straightRun({target});
  ASSERT_EQ(expected.frames.count(target), 1u);

  FakeClock clock;
  Runs runs;
  LiveRunner runner(liveOptions(clock, true), &runs);
  ASSERT_TRUE(standingAfterSeek(runner));
  const std::int64_t asked = clock.now();
  switch (c.way) {
    case Way::forward:
      runner.seek(target);
      break;
    case Way::backward:
      // From the very end, where everything has been drawn.
      runner.seek(expected.lastRefresh);
      ASSERT_GE(standingAfterSeek(runner), expected.lastRefresh);
      runner.seek(target);
      break;
    case Way::repeated:
      // Asked on top of one another, as keys pressed in quick succession are.
      runner.seek(target + 20'000 * ms);
      runner.seek(target / 2);
      runner.seek(target);
      ASSERT_GE(standingAfterSeek(runner), target);
      runner.seek(target / 3);
      ASSERT_TRUE(standingAfterSeek(runner));
      runner.seek(target);
      break;
  }
  const auto standing = standingAfterSeek(runner);
  ASSERT_TRUE(standing.has_value());
  EXPECT_GE(*standing, target);
  EXPECT_LT(*standing, target + 5 * ms) << "ran past the moment";
  EXPECT_EQ(runner.position(), *standing);
  EXPECT_EQ(clock.now(), asked) << "slept on the way";
  Display::Frame shown;
  ASSERT_TRUE(runner.snapshot(shown));
  const Display::Frame& frame = expected.frames.at(target);
  EXPECT_EQ(shown.mode, frame.mode);
  EXPECT_EQ(shown.colorZeroShows, frame.colorZeroShows);
  EXPECT_TRUE(shown.pixels == frame.pixels) << "the picture differs from the straight run's";

  const std::int64_t resumed = clock.now();
  runner.setPaused(false);
  const auto outcome = ended(runner);
  ASSERT_TRUE(outcome.has_value());
  EXPECT_EQ(outcome->status, 0);
  // The intro that reached the moment played from its start as the straight run does.
  ASSERT_FALSE(runs.runs.empty());
  EXPECT_EQ(runs.runs.back().log, expected.log);
  EXPECT_EQ(runs.runs.back().waits, expected.waits);
  // And from the moment on, in step with the real clock as a straight run.
  EXPECT_NEAR(double(clock.now() - resumed), double(expected.end - *standing), double(2 * ms));
}

INSTANTIATE_TEST_SUITE_P(Moments, SeekTest,
                         ::testing::Values(SeekCase{Moment::inAWait, Way::forward},
                                           SeekCase{Moment::inAWait, Way::backward},
                                           SeekCase{Moment::inAWait, Way::repeated},
                                           SeekCase{Moment::midDrawing, Way::forward},
                                           SeekCase{Moment::midDrawing, Way::backward},
                                           SeekCase{Moment::midDrawing, Way::repeated},
                                           SeekCase{Moment::atASceneBoundary, Way::forward},
                                           SeekCase{Moment::atASceneBoundary, Way::backward},
                                           SeekCase{Moment::atASceneBoundary, Way::repeated},
                                           SeekCase{Moment::lastRefresh, Way::forward},
                                           SeekCase{Moment::lastRefresh, Way::backward},
                                           SeekCase{Moment::lastRefresh, Way::repeated}),
                         caseName);

// A seek once the intro has ended plays it again, to the moment asked for.
TEST(SeekAfterTheEndTest, PlaysTheIntroAgainToTheMoment) {
  const std::int64_t target = periodTimeOfRefresh(210);
  const StraightRun expected = straightRun({target});
  FakeClock clock;
  Runs runs;
  LiveRunner runner(liveOptions(clock, false), &runs);
  ASSERT_TRUE(ended(runner));
  runner.setPaused(true);
  runner.seek(target);
  ASSERT_GE(standingAfterSeek(runner), target);
  Display::Frame shown;
  ASSERT_TRUE(runner.snapshot(shown));
  EXPECT_TRUE(shown.pixels == expected.frames.at(target).pixels);
  EXPECT_FALSE(runner.outcome().has_value());
  runner.stop(0);
  EXPECT_EQ(runs.runs.size(), 2u);
}

// A seek asked as the intro ends, to a moment it has passed, is not lost with the host: the
// intro plays again to it.
TEST(SeekAfterTheEndTest, ASeekAskedAsTheIntroEndsPlaysItAgain) {
  const std::int64_t target = periodTimeOfRefresh(210);
  const StraightRun expected = straightRun({target});
  FakeClock clock;
  Runs runs;
  std::atomic<LiveRunner*> made{nullptr};
  bool asked = false;
  runs.onEnd = [&] {
    if (std::exchange(asked, true)) return;
    LiveRunner* live = nullptr;
    while (!(live = made.load())) std::this_thread::yield();
    live->setPaused(true);
    live->seek(target);
  };
  LiveRunner runner(liveOptions(clock, false), &runs);
  made = &runner;
  ASSERT_GE(standingAfterSeek(runner), target);
  Display::Frame shown;
  ASSERT_TRUE(runner.snapshot(shown));
  EXPECT_TRUE(shown.pixels == expected.frames.at(target).pixels);
  runner.stop(0);
  EXPECT_EQ(runs.runs.size(), 2u);
}

// At each speed period time follows the fake clock that many times as fast: every scene ends at
// its nominal time divided by the speed, to within a slice, and the calibration counts as ever.
TEST(SpeedTest, TheTimelineIsTheNominalOneDividedByTheSpeed) {
  for (const double speed : {0.25, 0.5, 1.0, 2.0, 4.0}) {
    SCOPED_TRACE(speed);
    FakeClock clock;
    const std::int64_t start = clock.now();
    LiveHostOptions options = liveOptions(clock, false);
    options.speed = speed;
    RecordingLiveHost host(options);
    SceneClock scenes([&] { return double(clock.now() - start) * 1e-9; });
    Both both(host, scenes);
    Intro(host, &both).run();
    EXPECT_EQ(host.waits, nominal().waits);
    ASSERT_EQ(scenes.size(), int(nominal().sceneEnds.size()));
    for (int i = 0; i < scenes.size(); ++i) {
      EXPECT_NEAR(scenes.seconds(i), nominal().sceneEnds[std::size_t(i)] / speed, 0.002)
          << scenes.name(i);
    }
  }
}

// A change of speed keeps the moment it is made at its place on the real clock, and the rest
// of the timeline follows at the new speed.
TEST(SpeedTest, AChangeOfSpeedGoesOnFromWhereTheIntroIs) {
  FakeClock clock;
  const std::int64_t start = clock.now();
  RecordingLiveHost host(liveOptions(clock, false));
  SceneClock scenes([&] { return double(clock.now() - start) * 1e-9; });
  std::int64_t changedAt = -1;
  host.onWait = [&](std::uint64_t) {
    // The notice's wait: from here on, twice as fast.
    if (changedAt >= 0) return;
    changedAt = host.periodNow();
    host.setSpeed(2);
  };
  Both both(host, scenes);
  Intro(host, &both).run();
  ASSERT_EQ(scenes.size(), int(nominal().sceneEnds.size()));
  const double changed = double(changedAt) * 1e-9;
  for (int i = 0; i < scenes.size(); ++i) {
    const double n = nominal().sceneEnds[std::size_t(i)];
    EXPECT_NEAR(scenes.seconds(i), changed + (n - changed) / 2, 0.003) << scenes.name(i);
  }
  EXPECT_EQ(host.speed(), 2);
}

}  // namespace
}  // namespace vemu
