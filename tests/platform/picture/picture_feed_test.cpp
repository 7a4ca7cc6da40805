// The monitor's picture refresh by refresh: what changed, and where, as presenters and
// recorders are told.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "platform/picture/picture_feed.h"

namespace vemu {
namespace {

constexpr std::int64_t cursorOn = 0;
constexpr std::int64_t cursorOff = 300'000'000;  // ns after the picture first showed
constexpr Rect whole{0, 0, Picture::width, Picture::height};

TEST(PictureFeedTest, TellsWhetherAndWhereEachRefreshChangedThePicture) {
  auto display = std::make_unique<Display>();
  PictureFeed feed;
  // Before its first refresh the feed reports the whole picture as changed, so whoever draws from
  // it starts with a full picture.
  EXPECT_TRUE(feed.changed()) << "nothing taken yet";
  EXPECT_EQ(feed.changedRect(), whole);

  // The steps share one display and one feed, so their order matters: each rectangle bounds the
  // difference from the step before. Entering graphics mode removes the cursor at columns 0 to 3,
  // rows 6 and 7, and reveals the pixel at 9, 9 written earlier, which gives 10 x 4 from 0, 6. The
  // two later pixels span columns 100 to 300 and rows 20 to 150, hence 201 x 131.
  const struct Step {
    const char* what;
    std::function<void(Display&)> change;
    std::int64_t time;
    Rect expected;
  } steps[] = {
      {"the text screen, black as before the first refresh", [](Display&) {}, cursorOff, {}},
      {"the cursor blinks on", [](Display&) {}, cursorOn, {0, 6, 4, 2}},
      {"a page the text screen does not show",
       [](Display& d) { d.writePage(0).set(9, 9, 3); },
       cursorOn,
       {}},
      {"the graphics mode: the page, without the cursor",
       [](Display& d) { d.setMode(Display::Mode::graphics); },
       cursorOn,
       {0, 6, 10, 4}},
      {"nothing new", [](Display&) {}, cursorOff, {}},
      {"two pixels of the visible page",
       [](Display& d) {
         d.writePage(0).set(300, 20, 4);
         d.writePage(0).set(100, 150, 4);
       },
       cursorOff,
       {100, 20, 201, 131}},
      {"another page", [](Display& d) { d.writePage(1).set(0, 0, 5); }, cursorOff, {}},
      {"that page becomes visible",
       [](Display& d) { d.setVisiblePage(1); },
       cursorOff,
       {0, 0, 301, 151}},
      {"colour 0 shows another colour", [](Display& d) { d.setColorZeroShows(2); }, cursorOff,
       whole},
  };
  for (const Step& step : steps) {
    step.change(*display);
    feed.refresh(*display, step.time);
    EXPECT_EQ(feed.changed(), !step.expected.empty()) << step.what;
    EXPECT_EQ(feed.changedRect(), step.expected) << step.what;
  }
  // The picture holds colour numbers with the replacement for colour 0 already applied: the 5
  // written on page 1 stays, while its untouched neighbour reads 2.
  EXPECT_EQ(feed.picture().row(0)[0], 5);
  EXPECT_EQ(feed.picture().row(0)[1], 2);

  feed.reset();
  EXPECT_TRUE(feed.changed());
  EXPECT_EQ(feed.changedRect(), whole);
  EXPECT_EQ(feed.picture(), Picture{}) << "the black text screen";
  // The display is still in graphics mode after the feed's reset. Back in text mode with the
  // cursor off it gives the black picture that the reset left, so this refresh finds no
  // difference.
  display->setMode(Display::Mode::text);
  feed.refresh(*display, cursorOff);
  EXPECT_FALSE(feed.changed()) << "the text screen again, after a reset";
}

TEST(ChangedBands, SplitTheChangesWhereMoreThanTheGapOfRowsStayedTheSame) {
  struct Case {
    const char* what;
    std::vector<std::pair<int, int>> changed;  // x, y
    std::vector<Rect> bands;
  };
  const Case cases[] = {
      {"nothing", {}, {}},
      {"one pixel", {{5, 7}}, {{5, 7, 1, 1}}},
      {"two rows apart: one band", {{5, 7}, {9, 10}}, {{5, 7, 5, 4}}},
      {"three rows apart: two", {{5, 7}, {9, 11}}, {{5, 7, 1, 1}, {9, 11, 1, 1}}},
      {"corners: each its own", {{0, 0}, {319, 199}}, {{0, 0, 1, 1}, {319, 199, 1, 1}}},
      {"a band as wide as its widest row",
       {{100, 50}, {40, 51}, {300, 52}, {120, 120}},
       {{40, 50, 261, 3}, {120, 120, 1, 1}}},
  };
  // Both pictures start out equal, so just the pixels set to 9 below differ. With a gap of 2,
  // changes in rows 7 and 10 have two equal rows between them and join into one band of 4 rows;
  // rows 7 and 11 have three and split.
  const auto before = std::make_unique<Picture>();
  for (const Case& c : cases) {
    auto after = std::make_unique<Picture>();
    for (const auto& [x, y] : c.changed) after->pixels[y * Picture::width + x] = 9;
    EXPECT_EQ(changedBands(*before, *after, 2), c.bands) << c.what;
  }
}

}  // namespace
}  // namespace vemu
