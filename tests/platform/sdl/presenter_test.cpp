#include <gtest/gtest.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/picture/layout.h"
#include "platform/picture/picture_feed.h"
#include "platform/sdl/pacer.h"
#include "platform/sdl/shown_picture.h"
#include "screen/display.h"
#include "screen/palette.h"

namespace vemu {
namespace {

using namespace std::chrono_literals;
using Clock = FramePacer::Clock;

TEST(WindowLayout, PictureIsTheLargestCentredFourByThreeRectangle) {
  struct Case {
    Size output;
    Rect picture;
  };
  const Case cases[] = {
      {{960, 720}, {0, 0, 960, 720}},       {{1000, 600}, {100, 0, 800, 600}},
      {{800, 800}, {0, 100, 800, 600}},     {{1281, 720}, {160, 0, 960, 720}},
      {{1920, 1080}, {240, 0, 1440, 1080}}, {{0, 0}, {0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    const Rect r = pictureRect(c.output);
    EXPECT_EQ(r, c.picture) << c.output.width << " x " << c.output.height << " gave " << r.x << ","
                            << r.y << " " << r.width << " x " << r.height;
  }
}

TEST(WindowLayout, PrescaleIsTheSmallestWholeMultipleCoveringThePicture) {
  struct Case {
    Rect picture;
    Size maxTexture, factors;
  };
  const Case cases[] = {
      {{0, 0, 960, 720}, {16384, 16384}, {3, 4}},  {{100, 0, 800, 600}, {16384, 16384}, {3, 3}},
      {{0, 0, 320, 240}, {16384, 16384}, {1, 2}},  {{0, 0, 2880, 2160}, {16384, 16384}, {9, 11}},
      {{0, 0, 2880, 2160}, {2048, 2048}, {6, 10}}, {{0, 0, 0, 0}, {16384, 16384}, {1, 1}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(prescaleFactors(c.picture, c.maxTexture), c.factors)
        << c.picture.width << " x " << c.picture.height;
  }
}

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
  EXPECT_EQ(pacer.frameShown(start + period + 3ms), start + 2 * period) << "on the grid";
  EXPECT_EQ(pacer.frameSkipped(start + 2 * period + 1ms), start + 3 * period);
  const auto late = start + 5 * period;
  EXPECT_EQ(pacer.frameShown(late), late + period) << "a new grid from the late frame";
}

TEST(FramePacer, ARefreshWithoutAPresentSleepsEvenWithVsync) {
  FramePacer pacer(true, 10ms);
  const Clock::time_point start{};
  EXPECT_FALSE(pacer.frameShown(start));
  EXPECT_EQ(pacer.frameSkipped(start + 1ms), start + 10ms) << "one refresh after the last";
  EXPECT_EQ(pacer.frameSkipped(start + 10ms), start + 20ms);
  EXPECT_TRUE(pacer.pacedByVsync());
}

}  // namespace
}  // namespace vemu
