/*
 * Checks how the timer turns seconds into ticks and when it runs its handler. The delivery tests
 * share one timer and a call counter: they enable the timer, arm it, count ticks down and then
 * poll. Ticks end a period, but the handler runs inside poll(), so the counter is checked between
 * the two.
 */
#include <gtest/gtest.h>

#include "screen/errors.h"
#include "screen/timer.h"

namespace vemu {
namespace {

// The expected values are 18.2 ticks a second rounded to the nearest: 3 seconds give 54.6, so 55.
// The 86400 row tells 18.2 from the exact 1193182 / 65536, which would give more than 1573000.
TEST(TimerPeriodTest, SecondsBecomeTicks) {
  const struct {
    std::int32_t seconds;
    std::uint32_t ticks;
  } cases[] = {{1, 18}, {2, 36}, {3, 55}, {4, 73}, {5, 91}, {10, 182}, {86400, 1572480}};
  for (const auto& c : cases) EXPECT_EQ(TimerEvent::periodTicks(c.seconds), c.ticks) << c.seconds;
  for (std::int32_t bad : {0, -1, 86401}) {
    EXPECT_THROW(TimerEvent::periodTicks(bad), FatalError) << bad;
  }
}

TEST(TickTimeTest, FollowsTheExactRate) {
  EXPECT_EQ(tickTimeNanoseconds(0), 0);
  EXPECT_EQ(tickTimeNanoseconds(1), 54'925'401);  // 65536e9 / 1193182 rounded down
  EXPECT_EQ(tickTimeNanoseconds(1193182), 65536LL * 1'000'000'000LL);  // exact after a cycle
}

// Counts ticks and polls by hand, the way the tick source and the intro's loops do.
class TimerDeliveryTest : public ::testing::Test {
 protected:
  void ticks(int n) {
    for (int i = 0; i < n; ++i) timer.tick();
  }
  TimerEvent timer;
  int calls = 0;
};

TEST_F(TimerDeliveryTest, DeliversOnceAtTheFirstPollAfterTheEighteenthTick) {
  timer.enable();
  timer.arm(1, [this] { ++calls; });
  ticks(17);
  timer.poll();
  EXPECT_EQ(calls, 0);
  EXPECT_EQ(timer.countdown(), 1u);
  ticks(1);
  EXPECT_EQ(calls, 0);  // only pollEvents delivers
  timer.poll();
  EXPECT_EQ(calls, 1);
  timer.poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer.countdown(), 18u);  // reloaded
}

TEST_F(TimerDeliveryTest, HandlerThatNeverReturnsIsNeverCalledAgain) {
  timer.enable();
  timer.arm(1, [this] {
    ++calls;
    // The rest of the program runs here, polling all the time.
    for (int period = 0; period < 5; ++period) {
      ticks(18);
      // These polls run inside the outer poll() that called the handler, so a timer that allowed
      // re-entry would raise calls above 1.
      for (int p = 0; p < 3; ++p) timer.poll();
      EXPECT_EQ(timer.state(), TimerEvent::State::held);
      EXPECT_TRUE(timer.occurred());
    }
  });
  ticks(18);
  timer.poll();
  EXPECT_EQ(calls, 1);
}

TEST_F(TimerDeliveryTest, PeriodsDuringAHandlerAreDeliveredOnceAfterItReturns) {
  timer.enable();
  timer.arm(1, [this] {
    // The periods must merge into one pending delivery; the poll after the handler returns makes
    // the second call, and later polls find nothing.
    if (++calls == 1) ticks(18 * 3);  // three periods end while the handler runs
  });
  ticks(18);
  timer.poll();
  EXPECT_EQ(calls, 1);
  EXPECT_EQ(timer.state(), TimerEvent::State::on);
  timer.poll();
  EXPECT_EQ(calls, 2);
  timer.poll();
  timer.poll();
  EXPECT_EQ(calls, 2);
}

TEST_F(TimerDeliveryTest, NothingBeforeEnablingAndNothingAfterDisabling) {
  timer.arm(1, [this] { ++calls; });
  ticks(40);
  timer.poll();
  EXPECT_EQ(calls, 0);
  timer.enable();
  timer.arm(1, [this] { ++calls; });
  timer.disable();
  ticks(40);
  timer.poll();
  EXPECT_EQ(calls, 0);
}

TEST_F(TimerDeliveryTest, ArmingRestartsTheCount) {
  timer.enable();
  timer.arm(1, [this] { ++calls; });
  ticks(10);
  timer.arm(1, [this] { ++calls; });
  // 27 ticks have passed since the first arming but 17 since the second, so one is still missing.
  ticks(17);
  timer.poll();
  EXPECT_EQ(calls, 0);
  ticks(1);
  timer.poll();
  EXPECT_EQ(calls, 1);
}

}  // namespace
}  // namespace vemu
