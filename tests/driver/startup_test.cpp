#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/intro.h"
#include "driver/polling_loop.h"
#include "screen/errors.h"
#include "screen/font.h"
#include "screen/timer.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

constexpr std::string_view notice = " ** EGUIBMENT USED: 286 10 MHZ - EGA **";

// Runs the intro on a recording virtual host and keeps what a monitor showed at one moment.
class StartUpHost : public test::RecordingHost {
 public:
  using Recording::Recording;
  std::int64_t sampleAt = -1;
  Display::Frame sample;
  std::vector<Display::Mode> modes;

 protected:
  void refresh(std::int64_t time) override {
    display()->snapshot(frame_);
    if (modes.empty() || modes.back() != frame_.mode) modes.push_back(frame_.mode);
    if (sampleAt >= 0 && time >= sampleAt && sample.mode == Display::Mode::text) sample = frame_;
  }

 private:
  Display::Frame frame_;
};

TEST(StartUpTest, CalibratesAndShowsTheNoticeForFiveSeconds) {
  StartUpHost host;
  host.sampleAt = 3'000'000'000;
  Intro intro(host, &host);
  const Outcome outcome = intro.run();
  EXPECT_EQ(outcome.status, 0);
  EXPECT_EQ(outcome.message, "");

  // The event comes at the first poll after the 18th tick after arming, at 1 us a poll; with
  // phase 0 the tick at the very start does not count.
  const auto expected = static_cast<float>((tickTimeNanoseconds(18) + 999) / 1000);
  EXPECT_EQ(intro.loopsPerSecondValue(), expected);

  const std::vector<std::string> operations = {"clearScreen()", "setScreenMode(7,0,0)",
                                               "printLine(\"" + std::string(notice) + "\")",
                                               "clearScreen()", "end start-up"};
  ASSERT_GE(host.log.size(), operations.size());
  EXPECT_EQ(std::vector(host.log.begin(), host.log.begin() + 5), operations);
  ASSERT_GE(host.waits.size(), 1u);
  EXPECT_EQ(host.waits[0], static_cast<std::uint64_t>(expected * 5));

  // Text screen, then graphics, then the text screen again at the end.
  EXPECT_EQ(host.modes, (std::vector<Display::Mode>{Display::Mode::text, Display::Mode::graphics}));
  EXPECT_EQ(intro.display().mode(), Display::Mode::text);
  EXPECT_EQ(intro.timer().state(), TimerEvent::State::off);

  // Three seconds in, row 1 shows the notice in white and nothing else is lit.
  ASSERT_EQ(host.sample.mode, Display::Mode::graphics);
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      int want = 0;
      if (y < 8 && x < 8 * static_cast<int>(notice.size())) {
        const Glyph& g =
            glyphFor(static_cast<std::uint8_t>(notice[static_cast<std::size_t>(x / 8)]));
        want = (g[static_cast<std::size_t>(y)] & (0x80 >> (x % 8))) ? 15 : 0;
      }
      ASSERT_EQ(host.sample.pixels[static_cast<std::size_t>(y * 320 + x)], want) << x << "," << y;
    }
  }
}

TEST(StartUpTest, LoopsPerSecondIsThePollAtWhichTheEventArrives) {
  // A poll step that puts the 18th tick into the 613th poll of the calibration.
  VirtualHostOptions options;
  options.pollNanoseconds = tickTimeNanoseconds(18) / 613 + 1;
  ASSERT_EQ((tickTimeNanoseconds(18) + options.pollNanoseconds - 1) / options.pollNanoseconds, 613);
  test::RecordingHost host(options);
  Intro intro(host, &host);
  EXPECT_EQ(intro.run().status, 0);
  EXPECT_EQ(intro.loopsPerSecondValue(), 613.0f);
  ASSERT_GE(host.waits.size(), 1u);
  EXPECT_EQ(host.waits[0], 3065u);
}

TEST(StartUpTest, TickPhaseShiftsTheCalibrationByLessThanATick) {
  for (std::int64_t phase : {0LL, 10'000'000LL, 54'000'000LL}) {
    VirtualHostOptions options;
    options.tickPhaseNanoseconds = phase;
    test::RecordingHost host(options);
    Intro intro(host, &host);
    intro.run();
    // Tick 0 falls after the arming when the phase is positive, so 18 ticks end at phase + 17
    // periods; with phase 0 tick 0 coincides with the start and is not counted.
    const std::int64_t eighteenth = phase + tickTimeNanoseconds(phase > 0 ? 17 : 18);
    EXPECT_EQ(intro.loopsPerSecondValue(), static_cast<float>((eighteenth + 999) / 1000)) << phase;
  }
}

TEST(StartUpTest, SameOptionsGiveTheSameRun) {
  VirtualHostOptions options;
  options.pollNanoseconds = 777;
  test::RecordingHost first(options), second(options);
  Intro a(first, &first), b(second, &second);
  a.run();
  b.run();
  EXPECT_EQ(a.loopsPerSecondValue(), b.loopsPerSecondValue());
  EXPECT_EQ(first.now(), second.now());
  EXPECT_EQ(a.random().value, b.random().value);
}

TEST(StartUpTest, ReseedsFromTheTimeOfDay) {
  VirtualHostOptions options;
  options.timeOfDay = TimeOfDay{1, 0, 0, 0};  // 3600 seconds
  test::RecordingHost host(options);
  Intro intro(host, &host);
  std::uint32_t seeded = 0;
  host.onOperation = [&](const Operation& op) {
    if (op.name == "setScreenMode" && seeded == 0) seeded = intro.random().value;  // just reseeded
  };
  intro.run();
  EXPECT_EQ(seeded, 0x60AC00u | (327680u & 0xFFu));
}

TEST(BusyWaitTest, RunsTheWholeNumberOfIterations) {
  const struct {
    float limit;
    std::uint64_t iterations;
  } cases[] = {{2.5f, 2}, {0.9f, 0}, {-3.0f, 0}, {1.0f, 1}, {122.6f, 122}, {613.0f / 18, 34}};
  for (const auto& c : cases) {
    test::RecordingHost host;
    Services services(host, &host);
    PollingLoop loop(services, &host);
    std::uint64_t counter = 0;
    const std::int64_t before = host.now();
    loop.busyWait(c.limit, counter);
    EXPECT_EQ(host.waits.back(), c.iterations) << c.limit;
    EXPECT_EQ(host.now() - before, static_cast<std::int64_t>(c.iterations) * 1000) << c.limit;
    EXPECT_EQ(counter, c.iterations + 1) << c.limit;
  }
}

// A host that keeps, for a whole run, the period time of every operation and every refresh's
// picture (as a hash); made one by one, every poll is a call of its own.
class TraceHost : public test::RecordingHost {
 public:
  TraceHost(VirtualHostOptions options, bool oneByOne)
      : test::RecordingHost(options), oneByOne_(oneByOne) {
    onOperation = [this](const Operation&) { times.push_back(now()); };
  }
  std::uint64_t pollQuietly(std::uint64_t most) override {
    return oneByOne_ ? 0 : test::RecordingHost::pollQuietly(most);
  }

  std::vector<std::int64_t> times;
  std::vector<std::size_t> refreshes;
  std::vector<std::int64_t> refreshedAt;  // the period time of the poll that passed each

 protected:
  void refresh(std::int64_t) override {
    refreshedAt.push_back(now());
    if (!display()) return;
    display()->snapshot(frame_);
    const std::string_view bytes(reinterpret_cast<const char*>(frame_.pixels.data()),
                                 frame_.pixels.size());
    refreshes.push_back(std::hash<std::string_view>{}(bytes) ^ frame_.colorZeroShows ^
                        (static_cast<std::size_t>(frame_.mode) << 8));
  }

 private:
  const bool oneByOne_;
  Display::Frame frame_;
};

TEST(PollingLoopTest, QuietPollsMadeAtOnceRunExactlyAsOneByOne) {
  // A poll time that does not divide the tick or refresh periods, and a tick phase, put events
  // inside polls and right on their ends.
  VirtualHostOptions odd;
  odd.pollNanoseconds = 777;
  odd.tickPhaseNanoseconds = 10'000'000;
  for (const VirtualHostOptions& options : {VirtualHostOptions{}, odd}) {
    TraceHost atOnce(options, false), oneByOne(options, true);
    Intro a(atOnce, &atOnce), b(oneByOne, &oneByOne);
    EXPECT_EQ(a.run().status, 0);
    EXPECT_EQ(b.run().status, 0);
    EXPECT_EQ(a.loopsPerSecondValue(), b.loopsPerSecondValue());
    EXPECT_EQ(atOnce.log, oneByOne.log);
    EXPECT_EQ(atOnce.waits, oneByOne.waits);
    EXPECT_EQ(atOnce.times, oneByOne.times);
    EXPECT_EQ(atOnce.refreshes, oneByOne.refreshes);
    EXPECT_EQ(atOnce.ticksDelivered(), oneByOne.ticksDelivered());
    EXPECT_EQ(atOnce.now(), oneByOne.now());
    EXPECT_EQ(a.random().value, b.random().value);
  }
}

TEST(PollingLoopTest, AMomentRightAtAPollsEndPassesInThatPoll) {
  // Refreshes every 10^6 ns and polls of 1000 ns from 0: refresh k falls exactly at the end of
  // poll 1000 k.
  VirtualHostOptions options;
  options.refreshHz = 1000;
  for (const bool oneByOne : {false, true}) {
    TraceHost host(options, oneByOne);
    Services services(host);
    PollingLoop loop(services);
    std::uint64_t counter = 0;
    loop.busyWait(3500, counter);
    EXPECT_EQ(host.refreshedAt, (std::vector<std::int64_t>{1'000'000, 2'000'000, 3'000'000}))
        << oneByOne;
    EXPECT_EQ(host.now(), 3'500'000) << oneByOne;
  }
}

TEST(PollingLoopTest, AnEventRaisedBeforeTheWaitComesInItsFirstPoll) {
  // A screen operation's time passes the period's last tick; the wait's first poll delivers it.
  struct TickingServices : Services {
    using Services::Services;
    using Services::startTickSource;
  };
  test::RecordingHost host;
  TickingServices services(host);
  PollingLoop loop(services);
  std::uint64_t counter = 0;
  std::vector<std::uint64_t> deliveredAt;
  services.startTickSource();
  services.enableTimerEvent();
  services.armTimerEvent(1, [&] { deliveredAt.push_back(counter); });
  host.spend(1'100'000'000);
  loop.busyWait(100, counter);
  EXPECT_EQ(deliveredAt, std::vector<std::uint64_t>{1});
}

TEST(StartUpTest, FatalErrorEndsTheRunWithItsMessageOnTheTextScreen) {
  test::RecordingHost host;
  Intro intro(host, &host);
  host.onOperation = [](const Operation& op) {
    if (op.name == "printLine") failOverflow();  // as if the notice could not be printed
  };
  const Outcome outcome = intro.run();
  EXPECT_EQ(outcome.status, 1);
  EXPECT_EQ(outcome.message, "Overflow");
  EXPECT_EQ(intro.display().mode(), Display::Mode::text);
  EXPECT_EQ(intro.timer().state(), TimerEvent::State::off);
}

}  // namespace
}  // namespace vemu
