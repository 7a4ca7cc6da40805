// Period time on the live host: the rules that keep it in step with the real clock, on a fake
// clock, and the intro on it doing exactly what it does on the virtual host. The threads (a stop
// from another thread, a presenter reading the display) run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/period/step_keeper.h"
#include "support/fake_clock.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

using test::FakeClock;
using RecordingLiveHost = test::Recording<LiveHost>;
constexpr std::int64_t ms = 1'000'000;
constexpr std::int64_t us = 1'000;

constexpr TimeOfDay evening{21, 7, 33, 41};

LiveHostOptions liveOptions(WallClock* clock, std::int64_t phase = 0) {
  LiveHostOptions options;
  options.tickPhaseNanoseconds = phase;
  options.timeOfDay = evening;
  options.clock = clock;
  return options;
}

VirtualHostOptions virtualOptions(std::int64_t phase = 0) {
  VirtualHostOptions options;
  options.tickPhaseNanoseconds = phase;
  options.timeOfDay = evening;
  return options;
}

// Plays period time forward in slices as a host does, with `work` of real time going by for
// each slice; returns the keeper's next check.
std::int64_t run(StepKeeper& keeper, FakeClock& clock, std::int64_t& period, std::int64_t until,
                 std::int64_t work) {
  std::int64_t next = period;
  while (period < until) {
    period = std::max(period + 1, next);
    clock.pass(work);
    next = keeper.keepStep(period);
  }
  return next;
}

TEST(StepKeeperTest, SleepsToAbsoluteDeadlinesWithoutDrift) {
  FakeClock clock;
  const std::int64_t origin = clock.now();
  StepKeeper keeper(clock);
  std::int64_t period = 0;
  // Ten seconds of slices, each with an odd amount of work and a sleep that overshoots.
  for (int i = 0; i < 10'000; ++i) {
    period += keeper.rules().slice;
    clock.pass(37 * us);
    keeper.keepStep(period);
    ASSERT_EQ(clock.sleeps.back(), origin + period) << "slice " << i;
    clock.pass(61 * us);  // woken late
  }
  EXPECT_EQ(keeper.fallenBehind(), 0);
  EXPECT_EQ(clock.sleeps.size(), 10'000u);
}

TEST(StepKeeperTest, LongOperationSleepsUntilTheRealClockCatchesUp) {
  FakeClock clock;
  const std::int64_t origin = clock.now();
  StepKeeper keeper(clock);
  // A mode change costs 60 ms at once.
  EXPECT_EQ(keeper.keepStep(60 * ms), 60 * ms + keeper.rules().slice);
  EXPECT_EQ(clock.now(), origin + 60 * ms);
}

TEST(StepKeeperTest, StallsAreMadeUpOrShiftTheTimeline) {
  struct Case {
    std::int64_t stall;
    std::int64_t shifted;  // how far the rest of the timeline moves
  };
  for (const Case c : {Case{30 * ms, 0}, Case{99 * ms, 0}, Case{250 * ms, 250 * ms},
                       Case{5'000 * ms, 5'000 * ms}}) {
    SCOPED_TRACE(c.stall);
    FakeClock clock;
    const std::int64_t origin = clock.now();
    StepKeeper keeper(clock);
    std::int64_t period = 0;
    run(keeper, clock, period, 200 * ms, 5 * us);
    clock.pass(c.stall);  // descheduled
    const std::size_t sleepsBefore = clock.sleeps.size();
    // While catching up, nothing sleeps; the slices run back to back at the speed of the work.
    const std::int64_t caughtUp = 200 * ms + c.stall - c.shifted;
    if (c.shifted == 0) {
      run(keeper, clock, period, 200 * ms + c.stall * 9 / 10, 5 * us);
      EXPECT_EQ(clock.sleeps.size(), sleepsBefore) << "slept while behind";
    }
    run(keeper, clock, period, caughtUp + 50 * ms, 5 * us);
    EXPECT_GT(clock.sleeps.size(), sleepsBefore);
    // Moved by the stall and the work of the slice it fell in, or not at all.
    EXPECT_EQ(clock.sleeps.back(), origin + keeper.fallenBehind() + period);
    if (c.shifted == 0) {
      EXPECT_EQ(keeper.fallenBehind(), 0);
    }
    EXPECT_NEAR(double(keeper.fallenBehind()), double(c.shifted), double(5 * us));
  }
}

// Where each slice takes longer to compute than it lasts, the run goes on at the machine's pace
// and counts what it has fallen behind, without ever rushing to catch up.
TEST(StepKeeperTest, AMachineTooSlowFallsBehindAndSaysSo) {
  FakeClock clock;
  const std::int64_t start = clock.now();
  StepKeeper keeper(clock);
  std::int64_t period = 0;
  run(keeper, clock, period, 2'000 * ms, 3 * ms);  // 3 ms of work for every 2 ms slice
  const std::int64_t wall = clock.now() - start;   // 3 s, a slice's work more or less
  EXPECT_NEAR(double(wall), double(3'000 * ms), double(3 * ms));
  EXPECT_GT(keeper.fallenBehind(), wall - period - keeper.rules().catchUpLimit - 1);
  EXPECT_LE(keeper.fallenBehind(), wall - period);
  EXPECT_TRUE(clock.sleeps.empty());
}

// A clock whose sleeps last until a wake-up (or, should the host never wake it, ten seconds).
class BlockingClock : public WallClock {
 public:
  std::int64_t now() override { return 0; }
  void sleepUntil(std::int64_t) override {
    std::unique_lock lock(mutex_);
    sleeping_ = true;
    changed_.notify_all();
    if (!changed_.wait_for(lock, std::chrono::seconds(10), [this] { return woken_; })) {
      timedOut = true;
    }
  }
  void wake() override {
    std::lock_guard lock(mutex_);
    woken_ = true;
    changed_.notify_all();
  }
  void interrupt() override {}
  void waitUntilSleeping() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return sleeping_; });
  }
  std::atomic<bool> timedOut{false};

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool sleeping_ = false, woken_ = false;
};

TEST(LiveHostTest, StopRequestWakesASleepingIntroAndEndsItWithItsStatus) {
  BlockingClock clock;
  LiveHost host(liveOptions(&clock));
  Intro intro(host);
  Outcome outcome;
  std::thread runner([&] { outcome = intro.run(); });
  clock.waitUntilSleeping();
  host.requestStop(143);
  runner.join();
  EXPECT_FALSE(clock.timedOut) << "the stop did not wake the sleep";
  EXPECT_EQ(outcome.status, 143);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(intro.display().mode(), Display::Mode::text);
}

struct Played {
  std::vector<std::string> log;
  std::vector<std::uint64_t> waits;
  float loopsPerSecond = 0;
  int status = -1;
};

template <typename Host>
Played play(Host& host) {
  Intro intro(host, &host);
  const Outcome outcome = intro.run();
  return Played{host.log, host.waits, intro.loopsPerSecondValue(), outcome.status};
}

// For every tick phase the calibration counts what the virtual host counts, and from there the
// run is the same operation by operation, wait by wait.
TEST(LiveHostTest, PlaysTheVirtualHostsIntroForAnyPhase) {
  for (const std::int64_t phase : {0LL, 1LL, 17'000'000LL, 54'925'400LL}) {
    SCOPED_TRACE(phase);
    test::RecordingHost nominal(virtualOptions(phase));
    const Played expected = play(nominal);
    FakeClock clock;
    const std::int64_t start = clock.now();
    RecordingLiveHost live(liveOptions(&clock, phase));
    const Played actual = play(live);
    EXPECT_EQ(actual.loopsPerSecond, expected.loopsPerSecond);
    EXPECT_EQ(actual.waits, expected.waits);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(actual.status, 0);
    EXPECT_EQ(live.steps().fallenBehind(), 0);
    // Period time followed the real clock: the run lasted its nominal time, to within a slice.
    EXPECT_NEAR(double(clock.now() - start), double(nominal.now()),
                double(live.steps().rules().slice));
  }
}

// With changes held for their refresh, a change shows once the real clock has reached the first
// display refresh of period time after it, as a recording samples it, and the changes that
// refresh shows with it need no other wake-up; without, a change never waits.
TEST(LiveHostTest, HeldChangesWaitForTheRefreshThatShowsThem) {
  constexpr std::int64_t refresh1 = periodTimeOfRefresh(1), refresh2 = periodTimeOfRefresh(2);
  struct Change {
    std::int64_t at;     // period time of the change
    std::int64_t shows;  // the real time it may show from, after the start
    bool wakes;          // whether it costs a sleep of its own
  };
  const Change held[] = {
      {500 * us, refresh1, true},
      {3 * ms, refresh1, false},   // the same refresh
      {refresh1, refresh2, true},  // a change at a refresh shows at the next
      {refresh2 - 1, refresh2, false},
      {40 * ms, periodTimeOfRefresh(3), true},
      {400 * ms, periodTimeOfRefresh(25), true},  // after slices with no change
  };
  for (const bool hold : {true, false}) {
    SCOPED_TRACE(hold);
    FakeClock clock;
    const std::int64_t start = clock.now();
    LiveHostOptions options = liveOptions(&clock);
    options.steps.slice = 50 * ms;
    options.steps.holdChanges = hold;
    LiveHost host(options);
    std::uint64_t changes = 0;
    for (const Change& c : held) {
      SCOPED_TRACE(c.at);
      host.spend(c.at - host.periodNow());
      const std::size_t sleeps = clock.sleeps.size();
      const std::int64_t before = clock.now() - start;
      host.aboutToShow();
      EXPECT_EQ(host.changes(), ++changes);
      if (hold) {
        EXPECT_EQ(clock.now() - start, c.shows) << "shows at the refresh that shows it";
        EXPECT_EQ(clock.sleeps.size(), sleeps + (c.wakes ? 1 : 0));
      } else {
        EXPECT_EQ(clock.now() - start, before) << "a change waits only when held";
      }
    }
  }
}

// A whole run with changes held: every operation that changes what the monitor shows has told
// the host before, and shows no earlier than the refresh that first shows it in a recording;
// the host sleeps about once a refresh that changes and once a slice, not once a change.
class ShowWatch : public LiveHost, public Observer {
 public:
  ShowWatch(LiveHostOptions options, FakeClock& clock)
      : LiveHost(options), clock_(clock), start_(clock.now()) {}
  void watch(const Display& display) override { display_ = &display; }
  void operation(const Operation&) override {
    if (!display_) return;
    display_->snapshot(before_);
    opStart_ = periodNow();
    told_ = changes();
  }
  void spend(std::int64_t nanoseconds) override {
    if (display_) {
      display_->snapshot(after_);
      if (after_.mode != before_.mode || after_.colorZeroShows != before_.colorZeroShows ||
          after_.pixels != before_.pixels) {
        ++changedOps;
        if (changes() == told_) ++untold;
        const std::int64_t k = firstRefreshFrom(opStart_ + 1);
        if (clock_.now() - start_ < periodTimeOfRefresh(k)) ++early;
        if (k != lastRefresh_) ++changedRefreshes;
        lastRefresh_ = k;
      }
    }
    LiveHost::spend(nanoseconds);
  }
  int changedOps = 0, untold = 0, early = 0, changedRefreshes = 0;

 private:
  FakeClock& clock_;
  std::int64_t start_;
  const Display* display_ = nullptr;
  Display::Frame before_, after_;
  std::int64_t opStart_ = 0;
  std::uint64_t told_ = 0;
  std::int64_t lastRefresh_ = -1;
};

TEST(LiveHostTest, HeldChangesShowNoEarlierThanARecordingShowsThem) {
  FakeClock clock;
  LiveHostOptions options = liveOptions(&clock);
  options.steps.slice = 50 * ms;
  options.steps.holdChanges = true;
  ShowWatch host(options, clock);
  Intro intro(host, &host);
  EXPECT_EQ(intro.run().status, 0);
  EXPECT_GT(host.changedOps, 1000);
  EXPECT_EQ(host.untold, 0) << "changes the host did not hear of first";
  EXPECT_EQ(host.early, 0) << "changes shown before their refresh";
  const auto slices = static_cast<std::size_t>(host.periodNow() / options.steps.slice);
  EXPECT_LE(clock.sleeps.size(), std::size_t(host.changedRefreshes) + slices + 20);
}

// On the real clock with every core busy, the calibration still counts the virtual host's
// count: polls cost period time, not the machine's.
TEST(LiveHostTest, CalibratesAsTheVirtualHostOnABusyMachine) {
  test::RecordingHost nominal(virtualOptions());
  const Played expected = play(nominal);

  std::atomic<bool> spinning{true};
  std::vector<std::thread> load;
  for (unsigned i = 0; i < std::max(1u, std::thread::hardware_concurrency()); ++i) {
    load.emplace_back([&] {
      for (volatile std::uint64_t n = 0; spinning.load(std::memory_order_relaxed);) n = n + 1;
    });
  }
  RecordingLiveHost live(liveOptions(nullptr));
  // The notice's wait is the first: stop there, after the calibration's second.
  live.onWait = [&](std::uint64_t) { live.requestStop(0); };
  Intro intro(live, &live);
  const Outcome outcome = intro.run();
  spinning = false;
  for (auto& t : load) t.join();

  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(intro.loopsPerSecondValue(), expected.loopsPerSecond);
  ASSERT_EQ(live.waits.size(), 1u);
  EXPECT_EQ(live.waits[0], expected.waits[0]);
  EXPECT_TRUE(std::equal(live.log.begin(), live.log.end(), expected.log.begin()));
}

// Waits (ten seconds at most) until the intro stands still for the `count`-th time.
std::optional<LiveHost::Standstill> standingStill(const LiveHost& host, std::uint64_t count) {
  for (int i = 0; i < 10'000; ++i) {
    if (const auto still = host.standstill(); still && still->count >= count) return still;
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return std::nullopt;
}

// A pause of any length, anywhere, changes nothing the intro does and moves the rest of the run
// by exactly its length.
TEST(LiveHostTest, PauseStopsPeriodTimeAndMovesTheTimelineByItsLength) {
  test::RecordingHost nominal(virtualOptions());
  const Played expected = play(nominal);
  struct Case {
    std::size_t atWait;
    std::int64_t length;
  };
  for (const Case c : {Case{1, 3 * ms}, Case{4, 2'500 * ms}, Case{40, 60'000 * ms}}) {
    SCOPED_TRACE(c.atWait);
    FakeClock clock;
    const std::int64_t start = clock.now();
    RecordingLiveHost live(liveOptions(&clock));
    live.onWait = [&](std::uint64_t) {
      if (live.waits.size() == c.atWait) live.setPaused(true);
    };
    Played actual;
    std::thread runner([&] { actual = play(live); });
    const auto still = standingStill(live, 1);
    ASSERT_TRUE(still.has_value());
    EXPECT_TRUE(live.paused());
    clock.pass(c.length);
    live.setPaused(false);
    runner.join();
    EXPECT_EQ(actual.waits, expected.waits);
    EXPECT_EQ(actual.log, expected.log);
    EXPECT_EQ(live.pausedFor(), c.length);
    EXPECT_EQ(live.steps().fallenBehind(), 0);
    EXPECT_NEAR(double(clock.now() - start), double(nominal.now() + c.length),
                double(live.steps().rules().slice));
  }
}

// A step is what the players make it: while paused, a seek one refresh on, after which period
// time stands still again right where the seek lands.
TEST(LiveHostTest, ASeekWhilePausedRunsToItsMomentAndStandsStill) {
  constexpr std::int64_t refresh = 1'000'000'000 / 60;
  FakeClock clock;
  LiveHost host(liveOptions(&clock));
  Intro intro(host);
  host.setPaused(true);
  std::thread runner([&] { intro.run(); });
  auto still = standingStill(host, 1);
  ASSERT_TRUE(still.has_value());
  for (std::uint64_t k = 2; k <= 4; ++k) {
    const std::int64_t to = still->periodTime + refresh;
    host.seek(to);
    still = standingStill(host, k);
    ASSERT_TRUE(still.has_value()) << "step " << k;
    // The calibration is polling: period time stops within a poll of the moment.
    EXPECT_GE(still->periodTime, to);
    EXPECT_LT(still->periodTime, to + periodPollNanoseconds);
  }
  EXPECT_TRUE(host.paused());
  host.requestStop(0);
  runner.join();
  EXPECT_FALSE(host.standstill().has_value());
}

// A seek asked while another runs (the key pressed again within a refresh) goes to its own
// moment, past the first one's, and the intro stands still only there.
TEST(LiveHostTest, ASeekAskedWhileOneRunsGoesOnToItsOwnMoment) {
  constexpr std::int64_t refresh = 1'000'000'000 / 60;
  constexpr std::int64_t longStep = 2'000 * ms;  // past the calibration, into the notice's wait
  FakeClock clock;
  RecordingLiveHost host(liveOptions(&clock));
  Intro intro(host, &host);
  std::int64_t askedAt = -1;
  std::atomic<std::int64_t> first{-1};  // set while the intro stands still
  host.onOperation = [&](const Operation&) {
    // The first drawing after the calibration, well inside the long seek.
    if (first < 0 || askedAt >= 0 || host.periodNow() < 500 * ms) return;
    askedAt = host.periodNow();
    host.seek(first + longStep + refresh);
  };
  host.setPaused(true);
  std::thread runner([&] { intro.run(); });
  const auto still = standingStill(host, 1);
  ASSERT_TRUE(still.has_value());
  first = still->periodTime;
  host.seek(first + longStep);
  const auto second = standingStill(host, 2);
  ASSERT_TRUE(second.has_value());
  EXPECT_GT(askedAt, first);
  EXPECT_LT(askedAt, first + longStep);
  // The notice's wait is polling there: period time stops within a poll of the second moment.
  EXPECT_GE(second->periodTime - first, longStep + refresh);
  EXPECT_LT(second->periodTime - first, longStep + refresh + periodPollNanoseconds);
  host.requestStop(0);
  runner.join();
}

TEST(LiveHostTest, PresenterSeesTheNoticeWhileTheIntroRuns) {
  FakeClock clock;
  RecordingLiveHost host(liveOptions(&clock));
  Intro intro(host, &host);
  std::atomic<bool> sawNotice{false};
  // Another thread reads the display while the intro draws; the notice's wait is where it looks.
  host.onWait = [&](std::uint64_t) {
    if (host.waits.size() != 1) return;
    std::thread presenter([&] {
      Display::Frame frame;
      intro.display().snapshot(frame);
      sawNotice = frame.mode == Display::Mode::graphics &&
                  std::any_of(frame.pixels.begin(), frame.pixels.begin() + 8 * 320,
                              [](std::uint8_t c) { return c == 15; });
    });
    presenter.join();
    host.requestStop(0);
  };
  std::thread runner([&] { intro.run(); });
  runner.join();
  EXPECT_TRUE(sawNotice);
}

}  // namespace
}  // namespace vemu
