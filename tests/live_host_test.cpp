// The live host's threads: the tick source against the real clock, a stop request from another
// thread, and a presenter reading the display while the intro draws. Run under ThreadSanitizer.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/live/loop_speed.h"
#include "screen/timer.h"

namespace vemu {
namespace {

using Clock = std::chrono::steady_clock;

struct CountingReceiver : TickReceiver {
  void tick() override { ticks.fetch_add(1, std::memory_order_relaxed); }
  std::atomic<int> ticks{0};
};

TEST(LiveHostTest, TicksFollowTheClockAndAreNeverCountedTwice) {
  LiveHost host;
  CountingReceiver receiver;
  const auto start = Clock::now();
  host.startTicks(receiver);
  std::this_thread::sleep_for(std::chrono::milliseconds(600));
  host.stopTicks();
  const auto elapsed = std::chrono::duration_cast<std::chrono::nanoseconds>(Clock::now() - start);
  const int ticks = receiver.ticks.load();
  const auto due = static_cast<int>(elapsed.count() / tickTimeNanoseconds(1));
  EXPECT_LE(ticks, due);
  EXPECT_GE(ticks, 1);
  std::this_thread::sleep_for(std::chrono::milliseconds(120));
  EXPECT_EQ(receiver.ticks.load(), ticks) << "ticks after stopTicks";
}

TEST(LiveHostTest, StopRequestEndsTheIntroWithItsStatus) {
  LiveHost host;
  Intro intro(host);
  Outcome outcome;
  std::thread runner([&] { outcome = intro.run(); });
  std::this_thread::sleep_for(std::chrono::milliseconds(300));
  host.requestStop(143);
  runner.join();
  EXPECT_EQ(outcome.status, 143);
  EXPECT_EQ(outcome.message, "");
  EXPECT_EQ(intro.display().mode(), Display::Mode::text);
}

// The program settles the loop on the intro's own host before the intro starts, so a window
// closed or a signal meanwhile must end the settling without escaping it, and stop the intro.
TEST(LiveHostTest, StopRequestEndsTheLoopSettlingAndThenTheIntro) {
  LiveHost host;
  Intro intro(host);
  Outcome outcome;
  bool settled = true;
  Clock::duration settling{};
  std::thread runner([&] {
    const auto start = Clock::now();
    settled = settleLoopSpeed(host, std::chrono::hours(1));
    settling = Clock::now() - start;
    outcome = intro.run();
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  host.requestStop(130);
  runner.join();
  EXPECT_FALSE(settled);
  EXPECT_LT(settling, std::chrono::seconds(30));
  EXPECT_EQ(outcome.status, 130);
  EXPECT_EQ(intro.display().mode(), Display::Mode::text);
}

TEST(LiveHostTest, PresenterSeesTheNoticeWhileTheIntroRuns) {
  LiveHost host;
  Intro intro(host);
  Outcome outcome;
  std::thread runner([&] { outcome = intro.run(); });
  Display::Frame frame;
  bool sawNotice = false;
  const auto deadline = Clock::now() + std::chrono::seconds(4);
  while (!sawNotice && Clock::now() < deadline) {
    intro.display().snapshot(frame);
    sawNotice = frame.mode == Display::Mode::graphics &&
                std::any_of(frame.pixels.begin(), frame.pixels.begin() + 8 * 320,
                            [](std::uint8_t c) { return c == 15; });
    std::this_thread::sleep_for(std::chrono::milliseconds(16));
  }
  host.requestStop(0);
  runner.join();
  EXPECT_TRUE(sawNotice);
  EXPECT_EQ(outcome.status, 0);
}

}  // namespace
}  // namespace vemu
