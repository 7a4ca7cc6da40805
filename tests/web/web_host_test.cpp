// The portable parts of the browser host, natively: the RGBA frame the page draws, the log of
// scene ends it reads in the benchmark mode, and the clock that pauses the intro.
#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/live/live_host.h"
#include "platform/web/pausable_clock.h"
#include "platform/web/rgba_frame.h"
#include "screen/palette.h"

namespace vemu {
namespace {

std::array<std::uint8_t, 4> pixelAt(const RgbaFrame& frame, int x, int y) {
  const std::uint8_t* p = frame.pixels() + (std::size_t(y) * Display::width + x) * 4;
  return {p[0], p[1], p[2], p[3]};
}

std::array<std::uint8_t, 4> opaque(int color) {
  const Rgb c = standardPalette[std::size_t(color)];
  return {c.r, c.g, c.b, 255};
}

TEST(RgbaFrame, ConvertsTheVisiblePageThroughThePalette) {
  struct Case {
    int visiblePage, color, colorZeroShows, x, y;
  };
  const Case cases[] = {{0, 15, 0, 0, 0},
                        {3, 4, 0, 319, 199},
                        {7, 9, 2, 160, 100},
                        {1, 1, 14, 5, 6},
                        {2, 8, 0, 319, 0}};
  for (const Case& c : cases) {
    Display display;
    display.setMode(Display::Mode::graphics);
    display.setVisiblePage(c.visiblePage);
    display.setColorZeroShows(static_cast<std::uint8_t>(c.colorZeroShows));
    display.writePage(c.visiblePage).set(c.x, c.y, static_cast<std::uint8_t>(c.color));
    // A different colour on another page must not show.
    display.writePage((c.visiblePage + 1) % 8).set(c.x, c.y, 12);

    RgbaFrame frame;
    frame.update(display, 0);
    SCOPED_TRACE("page " + std::to_string(c.visiblePage) + " colour " + std::to_string(c.color));
    EXPECT_EQ(pixelAt(frame, c.x, c.y), opaque(c.color));
    // Every other pixel has colour 0, which shows as it has been set to.
    const int ox = c.x == 0 ? 1 : 0;
    EXPECT_EQ(pixelAt(frame, ox, c.y), opaque(c.colorZeroShows));
  }
}

constexpr std::int64_t cursorOff = 300'000'000;  // ns since the page showed

TEST(RgbaFrame, SaysWhenThePictureChanged) {
  Display display;
  RgbaFrame frame;
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "the text screen, as at the start";

  display.writePage(0).set(1, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "the text screen shows none of the pages";

  frame.update(display, 2'000'000'000);
  EXPECT_TRUE(frame.changed()) << "the cursor blinked on";
  EXPECT_EQ(pixelAt(frame, 0, 6), opaque(7));
  EXPECT_EQ(pixelAt(frame, 3, 7), opaque(7));
  EXPECT_EQ(pixelAt(frame, 4, 7), opaque(0));

  display.setMode(Display::Mode::graphics);
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "the graphics mode came on";
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "nothing new";

  display.writePage(0).set(2, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "a pixel of the visible page";
  EXPECT_EQ(pixelAt(frame, 2, 1), opaque(5));

  display.writePage(1).set(3, 1, 5);
  frame.update(display, cursorOff);
  EXPECT_FALSE(frame.changed()) << "a page that is not visible";

  display.setColorZeroShows(1);
  frame.update(display, cursorOff);
  EXPECT_TRUE(frame.changed()) << "colour 0 shows another colour";
  EXPECT_EQ(pixelAt(frame, 0, 0), opaque(1));

  frame.clear();
  EXPECT_TRUE(frame.changed());
  EXPECT_EQ(pixelAt(frame, 0, 0), opaque(0)) << "the text screen";
}

// The page's clock as the tests drive it: a sleep with a deadline ends right at it; a sleep
// without one (a pause) ends when `whilePaused`, standing in for the page, resumes.
class FakePageClock : public InterruptibleClock {
 public:
  std::int64_t now() override { return now_; }
  void sleepUntil(std::int64_t deadline) override {
    ++sleeps;
    if (deadline == std::numeric_limits<std::int64_t>::max()) {
      ASSERT_TRUE(whilePaused) << "a pause that nothing resumes";
      whilePaused();
    } else if (deadline > now_) {
      now_ = deadline;
    }
    if (afterSleep) afterSleep();
  }
  void wake() override {}
  void interrupt() override { ++interrupts; }

  std::int64_t now_ = 1'000'000'000;
  int sleeps = 0;
  int interrupts = 0;
  std::function<void()> whilePaused;
  std::function<void()> afterSleep;
};

TEST(PausableClock, StandsStillWhilePausedAndGoesOnFromThere) {
  for (const std::int64_t pause :
       {std::int64_t{1}, std::int64_t{16'666'667}, std::int64_t{3'600'000'000'000}}) {
    FakePageClock page;
    PausableClock clock(page);
    page.now_ += 5'000;
    const std::int64_t before = clock.now();
    clock.setPaused(true);
    page.now_ += pause;
    EXPECT_EQ(clock.now(), before) << "paused for " << pause;
    EXPECT_EQ(clock.pausedFor(), pause);
    clock.setPaused(false);
    EXPECT_EQ(page.interrupts, 1) << "a resume ends the sleep of the pause";
    EXPECT_EQ(clock.now(), before);
    page.now_ += 7;
    EXPECT_EQ(clock.now(), before + 7);
    EXPECT_EQ(clock.pausedFor(), pause);
  }
}

TEST(PausableClock, ASleepLastsItsLengthOnThisClockWhateverPauseFallsInIt) {
  FakePageClock page;
  PausableClock clock(page);
  const std::int64_t deadline = clock.now() + 2'000'000;
  // The page pauses half-way through the sleep and resumes 5 s later.
  page.afterSleep = [&] {
    if (page.sleeps == 1) {
      page.now_ -= 1'000'000;
      clock.setPaused(true);
    }
  };
  page.whilePaused = [&] {
    page.now_ += 5'000'000'000;
    clock.setPaused(false);
  };
  clock.sleepUntil(deadline);
  EXPECT_EQ(clock.now(), deadline);
  EXPECT_EQ(clock.pausedFor(), 5'000'000'000);
  EXPECT_EQ(page.sleeps, 3) << "to half-way, the pause, the rest";
}

// The live host on the pausable clock, as the page plays it: period time runs on `spend`s of
// 1 ms, and the page pauses once the real clock has passed `pauseAt`, for `pause`.
struct PausedRun {
  std::vector<std::int64_t> checks;  // the period times at which the host checked the clock
  std::int64_t realEnd = 0;          // the real time at which period time reached its end
};

PausedRun runWithPause(std::int64_t pauseAt, std::int64_t pause) {
  FakePageClock page;
  PausableClock clock(page);
  LiveHostOptions options;
  options.clock = &clock;
  LiveHost host(options);
  const std::int64_t start = page.now();
  bool paused = false;
  PausedRun run;
  page.afterSleep = [&] {
    // One entry a check, however many sleeps a pause splits it into.
    if (run.checks.empty() || run.checks.back() != host.periodNow())
      run.checks.push_back(host.periodNow());
    if (!paused && page.now() - start >= pauseAt && pause > 0) {
      paused = true;
      clock.setPaused(true);
    }
  };
  page.whilePaused = [&] {
    page.now_ += pause;
    clock.setPaused(false);
  };
  for (int i = 0; i < 100; ++i) host.spend(1'000'000);
  run.realEnd = page.now() - start;
  return run;
}

TEST(PausableClock, APauseOfAnyLengthMovesTheTimelineByExactlyItsLength) {
  const PausedRun unpaused = runWithPause(0, 0);
  EXPECT_EQ(unpaused.realEnd, 99'000'000) << "the last check, at 99 ms, sleeps to its time";
  for (const std::int64_t pause : {std::int64_t{1}, std::int64_t{999'999},
                                   std::int64_t{250'000'000}, std::int64_t{86'400'000'000'000}}) {
    for (const std::int64_t at : {std::int64_t{0}, std::int64_t{41'000'000}}) {
      const PausedRun paused = runWithPause(at, pause);
      SCOPED_TRACE("a pause of " + std::to_string(pause) + " ns at " + std::to_string(at));
      EXPECT_EQ(paused.checks, unpaused.checks) << "the same checks at the same period times";
      EXPECT_EQ(paused.realEnd, unpaused.realEnd + pause);
    }
  }
}

}  // namespace
}  // namespace vemu
