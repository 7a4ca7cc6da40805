// The scenes' ends on a clock, as the benchmarks and the page read them.
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "platform/period/scene_clock.h"
#include "platform/virtual/virtual_host.h"
#include "screen/screen.h"

namespace vemu {
namespace {

TEST(SceneClockTest, KeepsTheEndsInOrderUpToItsCapacity) {
  SceneClock log([] { return 0.0; });
  EXPECT_EQ(log.size(), 0);
  // Three ends more than fit are recorded. The surplus must be dropped without disturbing the
  // earlier ones, so slot 0 still holds scene-0 at 0 seconds and the last slot holds index
  // capacity - 1.
  for (int i = 0; i < SceneClock::capacity + 3; ++i)
    log.record("scene-" + std::to_string(i), i * 1.5);
  ASSERT_EQ(log.size(), SceneClock::capacity);
  for (int i = 0; i < SceneClock::capacity; ++i) {
    EXPECT_STREQ(log.name(i), ("scene-" + std::to_string(i)).c_str());
    EXPECT_DOUBLE_EQ(log.seconds(i), i * 1.5);
  }
}

TEST(SceneClockTest, CutsLongNamesAndEndsThemWithNul) {
  SceneClock log([] { return 0.0; });
  const std::string longName(100, 'x');
  // Of the 100 characters 31 are kept, followed by a NUL that both comparisons below rely on to
  // find the end. The next name has 24 characters and comes back whole.
  log.record(longName, 2);
  log.record("credits-and-closing-line", 3);
  EXPECT_EQ(std::string(log.name(0)), std::string(31, 'x'));
  EXPECT_STREQ(log.name(1), "credits-and-closing-line");
}

TEST(SceneClockTest, TimesEachEndOnItsClock) {
  double now = 0;
  // The lambda holds now by reference, so each assignment below moves the clock before the next
  // scene end is logged.
  SceneClock clock([&now] { return now; });
  VirtualHost host;
  const auto screen = std::make_unique<Screen>(host);
  now = 6.25;
  clock.sceneEnds(*screen, "start-up");
  now = 16.5;
  clock.sceneEnds(*screen, "opening-titles");
  ASSERT_EQ(clock.size(), 2);
  EXPECT_DOUBLE_EQ(clock.seconds(0), 6.25);
  EXPECT_STREQ(clock.name(1), "opening-titles");
  EXPECT_DOUBLE_EQ(clock.seconds(1), 16.5);
}

}  // namespace
}  // namespace vemu
