/*
 * Checks two decisions of a playing window without opening one: whether the picture has to be
 * drawn again, and until when to sleep before the next frame. The ShownPicture test refreshes one
 * PictureFeed before each question, and the answers depend on the questions asked earlier. The
 * FramePacer tests pass made-up time points, so they wait for nothing; an empty result means no
 * sleep, a value is the moment to wake.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/picture/picture_feed.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/shown_picture.h"
#include "screen/display.h"
#include "screen/palette.h"

namespace vemu {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(ShownPicture, DrawsAgainOnlyWhenThePictureWouldLookDifferent) {
  constexpr std::int64_t cursorOff = 300'000'000;
  auto display = std::make_unique<Display>();
  display->setMode(Display::Mode::graphics);
  PictureFeed feed;
  const Rect place{0, 0, 960, 720};
  ShownPicture shown;

  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, place)) << "nothing shown yet";
  feed.refresh(*display, cursorOff);
  // The call before recorded this picture and place, so asking again with nothing new says no.
  EXPECT_FALSE(shown.change(feed, place));
  display->writePage(0).set(45, 38, 9);
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, place)) << "a pixel";
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, Rect{100, 0, 800, 600})) << "the window's size";
  shown.forget();
  feed.refresh(*display, cursorOff);
  EXPECT_TRUE(shown.change(feed, Rect{100, 0, 800, 600})) << "contents lost";
  feed.refresh(*display, cursorOff);
  EXPECT_FALSE(shown.change(feed, Rect{100, 0, 800, 600}));
}

TEST(FramePacer, TrustsAVsyncThatWaitsForTheRefresh) {
  FramePacer pacer(true);
  Clock::time_point t{};
  for (int i = 0; i < 10; ++i, t += 16ms) EXPECT_FALSE(pacer.frameShown(t)) << i;
  EXPECT_TRUE(pacer.pacedByVsync());
}

TEST(FramePacer, SleepsToSixtyHertzWhenPresentsReturnAtOnce) {
  FramePacer pacer(true);
  const Clock::time_point start{};
  // Three quick gaps take four frames, as the first has none before it.
  for (int i = 0; i < 3; ++i) EXPECT_FALSE(pacer.frameShown(start + i * 1ms)) << i;
  const auto fourth = start + 3ms;
  EXPECT_EQ(pacer.frameShown(fourth), fourth + FramePacer::sixtyHertz)
      << "three quick presents in a row after the first: they do not wait for the refresh";
  EXPECT_FALSE(pacer.pacedByVsync());
}

TEST(FramePacer, DeadlinesKeepTheirGridAndStartAgainAfterALateFrame) {
  FramePacer pacer(false);
  const Clock::time_point start{};
  const auto period = FramePacer::sixtyHertz;
  EXPECT_EQ(pacer.frameShown(start), start + period);
  // A frame 3 ms late still aims at 2 periods, not 2 periods + 3 ms, so small delays do not add
  // up.
  EXPECT_EQ(pacer.frameShown(start + period + 3ms), start + 2 * period) << "on the grid";
  EXPECT_EQ(pacer.frameSkipped(start + 2 * period + 1ms), start + 3 * period);
  // The deadline before was 3 periods; at 5 the next point of the old grid, 4, has passed as well.
  const auto late = start + 5 * period;
  EXPECT_EQ(pacer.frameShown(late), late + period) << "a new grid from the late frame";
}

TEST(FramePacer, ARefreshWithoutAPresentSleepsEvenWithVsync) {
  FramePacer pacer(true, 10ms);
  const Clock::time_point start{};
  EXPECT_FALSE(pacer.frameShown(start));
  // Counted from the frame at 0, not from the skip at 1 ms, which must not pass for a quick
  // present either.
  EXPECT_EQ(pacer.frameSkipped(start + 1ms), start + 10ms) << "one refresh after the last";
  EXPECT_EQ(pacer.frameSkipped(start + 10ms), start + 20ms);
  EXPECT_TRUE(pacer.pacedByVsync());
}

}  // namespace
}  // namespace vemu
