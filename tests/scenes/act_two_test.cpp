// The second act and the end on the virtual host: the stick figure, the greetings, the cube,
// the credits and the closing line, and the pages the whole intro leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "support/cells.h"
#include "support/golden.h"
#include "support/recorded_run.h"

namespace vemu {
namespace {

using test::cellShows;
using test::RecordedRun;
using test::RecordingHost;
using test::rowsBlank;
using test::Scene;
using test::Step;
using test::Steps;
using test::textShows;
using test::where;

bool pageBlack(const Display::Page& page) {
  return rowsBlank(page, 1, 25);
}

// The moments of the second act, found in the list of one run's steps.
struct ActTwoRun {
  Steps flips() const { return run.in(Scene::computerAndFigure, "setScreenMode"); }
  // The closing line's page cycle: each frame made visible with page 0 active.
  Steps cycle() const {
    return where(run.in(Scene::creditsAndClosingLine, "setScreenMode"),
                 [](const Step& s) { return s.arg(1) == 0; });
  }
  Steps cubeLines() const { return run.in(Scene::rotatingCube, "drawLine"); }
  static bool white(const Step& line) { return line.arg(4) == 15; }
  // The lines where a white pass starts (a cube frame) or ends.
  Steps cubeFrameStarts() const { return passEdges(true); }
  Steps cubeFrameEnds() const { return passEdges(false); }

  RecordedRun run;

 private:
  Steps passEdges(bool starts) const {
    Steps edges;
    bool inWhitePass = false;
    for (const Step& line : cubeLines()) {
      if (white(line) != inWhitePass && white(line) == starts) edges.push_back(line);
      inWhitePass = white(line);
    }
    return edges;
  }
};

class ActTwoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { act = std::make_unique<ActTwoRun>(); }
  static void TearDownTestSuite() { act.reset(); }
  static const test::Pages& pagesAfter(const std::string& scene) {
    return act->run.host.scenePages.at(scene);
  }
  static std::unique_ptr<ActTwoRun> act;
};
std::unique_ptr<ActTwoRun> ActTwoTest::act;

constexpr std::string_view computerRows[] = {
    "\xDA\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xBF", "\xB3 Pentium MMX \xB3",
    "\xB3 \xB3 \xB3       o \xB3", "\xC0\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xC4\xD9"};
constexpr std::string_view rubbleRows[] = {"!!*6*&%%/&##/(%", "**22!&%%#**##%%",
                                           "*\xAB\xAB#%#%#%//(#*%", "%)%(!#)=##)!)%="};

TEST_F(ActTwoTest, FlipBookShowsTenLandingsAndNineJumps) {
  std::vector<int> expected = {0, 0};  // both pictures are built with page 0 in view
  for (int i = 0; i < 10; ++i) {
    expected.push_back(1);
    if (i < 9) expected.push_back(2);
  }
  expected.push_back(1);  // the break: page 1 active and visible
  std::vector<int> flips;
  for (const Step& s : act->flips()) flips.push_back(int(s.arg(2)));
  EXPECT_EQ(flips, expected);
}

TEST_F(ActTwoTest, ComputerBreaksIntoRubbleUnderTheFigure) {
  // The last landing: page 1 made active and visible, before the break.
  const auto landings =
      where(act->flips(), [](const Step& s) { return s.arg(1) == 1 && s.arg(2) == 1; });
  ASSERT_FALSE(landings.empty());
  const Display::Page landing = act->run.pageBefore(landings.back(), 1);
  EXPECT_TRUE(cellShows(landing, 19, 17, '\\', 15));
  EXPECT_TRUE(cellShows(landing, 19, 25, '/', 15));
  for (int i = 1; i < 4; ++i) EXPECT_TRUE(textShows(landing, 20 + i, 14, computerRows[i], 15));

  const test::Pages& pages = pagesAfter("computer-and-figure");
  const Display::Page& broken = pages[1];
  for (int i = 0; i < 4; ++i) EXPECT_TRUE(textShows(broken, 20 + i, 14, rubbleRows[i], 15)) << i;
  EXPECT_TRUE(cellShows(broken, 19, 17, ' ', 15));
  EXPECT_TRUE(cellShows(broken, 19, 25, ' ', 15));
  for (int row = 20; row <= 23; ++row) {
    EXPECT_TRUE(cellShows(broken, row, 13, ' ', 15)) << row;
    EXPECT_TRUE(cellShows(broken, row, 29, ' ', 15)) << row;
  }
  // Everything is white: every page switch resets the colours.
  for (int k : {1, 2}) {
    EXPECT_EQ(std::set<int>(pages[std::size_t(k)].begin(), pages[std::size_t(k)].end()),
              (std::set<int>{0, 15}));
  }
  EXPECT_EQ(test::compareWithGolden("computer-broken-page1", broken), "");
  EXPECT_EQ(test::compareWithGolden("computer-jump-page2", pages[2]), "");
}

TEST_F(ActTwoTest, GreetingsRowsComeFromThePrintsAlone) {
  const Display::Page& page = pagesAfter("greetings")[1];
  for (int row : {1, 8, 9, 11, 12, 14, 16, 18, 20}) EXPECT_TRUE(rowsBlank(page, row, row)) << row;
  EXPECT_TRUE(rowsBlank(page, 22, 25));
  EXPECT_TRUE(textShows(page, 10, 18, "to", 14));
  EXPECT_TRUE(textShows(page, 13, 17, "Pemko", 10));
  EXPECT_TRUE(textShows(page, 15, 15, "Dorfin", 10));
  EXPECT_TRUE(textShows(page, 17, 17, "Lubrak", 10));
  EXPECT_TRUE(textShows(page, 19, 16, "Yrmo", 10));
  EXPECT_TRUE(textShows(page, 21, 9, "+ other kalmiveroat's", 10));
  EXPECT_TRUE(textShows(page, 4, 35, "\xDB\xDB\xDB\xDB\xDB", 13));  // the logo's third row
  EXPECT_EQ(test::compareWithGolden("greetings-page1", page), "");
}

TEST_F(ActTwoTest, CubeDrawsAndErasesFiftyFramesWithinTheScreen) {
  const Steps lines = act->cubeLines(), starts = act->cubeFrameStarts();
  const auto whiteLines = std::count_if(lines.begin(), lines.end(), ActTwoRun::white);
  EXPECT_EQ(starts.size(), 50u);
  EXPECT_EQ(whiteLines, 600);
  EXPECT_EQ(lines.size() - std::size_t(whiteLines), 600u);
  // Each frame starts on a page the last one has erased completely.
  act->run.replay(starts, [](const Step& start, const RecordingHost& host) {
    EXPECT_TRUE(pageBlack(host.page(1))) << "left over before step " << start.index;
  });
  // At the end of each white pass: where the cube's pixels are.
  int frame = 0;
  act->run.replay(act->cubeFrameEnds(), [&](const Step&, const RecordingHost& host) {
    ++frame;
    bool onTopRow = false, outsideColumns = false, low = false;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (host.pixel(1, x, y) == 0) continue;
        outsideColumns |= x < 121 || x > 199;
        low |= y > 121;
        onTopRow |= y == 0;
      }
    }
    EXPECT_FALSE(outsideColumns) << "frame " << frame;
    EXPECT_FALSE(frame >= 27 && low) << "frame " << frame << " is upside down: nothing low";
    EXPECT_FALSE(frame >= 33 && frame <= 45 && !onTopRow) << "frame " << frame << " is clipped";
  });
  EXPECT_EQ(frame, 50);
  EXPECT_TRUE(pageBlack(pagesAfter("rotating-cube")[1]));
  // Drawing takes period time, so the white cube reaches the display in nearly every frame.
  std::set<std::size_t> framesSeen;
  act->run.replayRefreshes([&](const Step* last, const RecordingHost& host) {
    if (!last || last->scene != Scene::rotatingCube) return;
    const auto shown = std::count_if(starts.begin(), starts.end(),
                                     [&](const Step& s) { return s.index <= last->index; });
    const Display::Page& visible = host.page(host.display()->visiblePage());
    if (shown > 0 && std::find(visible.begin(), visible.end(), 15) != visible.end())
      framesSeen.insert(std::size_t(shown));
  });
  EXPECT_GE(framesSeen.size(), 45u);
}

TEST_F(ActTwoTest, ClosingLineCyclesTenTimesAndEndsOnPageSeven) {
  std::vector<int> expected;
  for (int round = 0; round < 10; ++round) {
    for (int k = 1; k <= 7; ++k) expected.push_back(k);
  }
  const Steps cycle = act->cycle();
  std::vector<int> shown;
  for (const Step& s : cycle) shown.push_back(int(s.arg(2)));
  EXPECT_EQ(shown, expected);
  // The first picture of the cycling: all seven frames are built.
  test::Pages built{};
  ASSERT_FALSE(cycle.empty());
  act->run.replay({cycle.front()}, [&](const Step&, const RecordingHost& host) {
    for (int k = 0; k < 8; ++k) built[std::size_t(k)] = host.page(k);
  });
  const std::string_view frames[] = {
      "7  h  e     e  n  d", "t  H  e     e  n  d", "t  h  3     e  n  d", "t  h  e     e  n  d",
      "t  h  e     3  n  d", "t  h  e     e  N  d", "t  h  e     e  n  D"};
  for (int k = 1; k <= 7; ++k) {
    EXPECT_TRUE(textShows(built[std::size_t(k)], 12, 10, frames[k - 1], 15)) << k;
  }
}

TEST_F(ActTwoTest, TheIntroEndsWithStatusZeroOnTheTextScreen) {
  EXPECT_EQ(act->run.outcome.status, 0) << act->run.outcome.message;
  EXPECT_EQ(act->run.intro.state().activePage, 0);
  EXPECT_EQ(act->run.intro.visiblePage(), 7);
  EXPECT_EQ(act->run.intro.display().mode(), Display::Mode::text);
  EXPECT_EQ(act->run.host.log.back(), "end of program");
  const test::Pages& pages = pagesAfter("end");
  // Page 0 still holds the rays; pages 1 to 7 the frames of the closing line.
  EXPECT_EQ(test::compareWithGolden("rays-page0", pages[0]), "");
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(test::compareWithGolden("end-page" + std::to_string(k), pages[std::size_t(k)]), "");
  }
}

}  // namespace
}  // namespace vemu
