// The second act and the end on the virtual host: the stick figure, the greetings, the cube,
// the credits and the closing line, and the pages the whole intro leaves behind.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <set>
#include <string>

#include "driver/intro.h"
#include "support/cells.h"
#include "support/golden.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

using test::cellShows;
using test::RecordingHost;
using test::rowsBlank;
using test::Scene;
using test::textShows;

bool pageBlack(const Display::Page& page) {
  return rowsBlank(page, 1, 25);
}

// Notes which cube frames a monitor would have shown with white edges.
class CubeWatchingHost : public RecordingHost {
 public:
  int cubeFrame = 0;  // set by the test while the cube plays, 0 otherwise
  std::set<int> framesSeen;

 protected:
  void refresh(std::int64_t) override {
    if (cubeFrame == 0) return;
    const Display::Page& shown = page(display()->visiblePage());
    if (std::find(shown.begin(), shown.end(), 15) != shown.end()) framesSeen.insert(cubeFrame);
  }
};

struct ActTwoRun {
  ActTwoRun() : intro(host, &host) {
    host.onOperation = [this](const Operation& op) { observe(op); };
    outcome = intro.run();
  }

  void observe(const Operation& op) {
    const std::string name(op.name);
    if (name == "setScreenMode") {
      const int active = int(op.args[1]), visible = int(op.args[2]);
      if (host.in(Scene::computerAndFigure)) flips.push_back(visible);
      if (host.in(Scene::computerAndFigure) && active == 1 && visible == 1)
        beforeBreak = host.page(1);
      if (host.in(Scene::creditsAndClosingLine) && active == 0) cycle.push_back(visible);
    }
    if (host.in(Scene::rotatingCube) && name == "drawLine") observeCube(op);
    host.cubeFrame = host.in(Scene::rotatingCube) ? cubeFrames : 0;
    // The first picture of the cycling: all seven frames are built.
    if (host.in(Scene::creditsAndClosingLine) && name == "setScreenMode" && op.args[1] == 0 &&
        cycle.size() == 1) {
      for (int k = 0; k < 8; ++k) builtFrames[std::size_t(k)] = host.page(k);
    }
  }

  void observeCube(const Operation& op) {
    const bool white = op.args[4] == 15;
    if (white && !inWhitePass) {
      // A new frame starts: the last one must have erased itself completely.
      ++cubeFrames;
      if (!pageBlack(host.page(1))) leftovers = true;
    }
    if (!white && inWhitePass) checkWhiteFrame();
    inWhitePass = white;
    ++(white ? whiteLines : blackLines);
  }

  // At the end of a white pass: where the cube's pixels are.
  void checkWhiteFrame() {
    bool onTopRow = false;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (host.pixel(1, x, y) == 0) continue;
        if (x < 121 || x > 199) outsideColumns = true;
        if (cubeFrames >= 27 && y > 121) wrapped = true;  // upside down: nothing low
        onTopRow |= y == 0;
      }
    }
    if (cubeFrames >= 33 && cubeFrames <= 45 && !onTopRow) unclippedTop = true;
  }

  CubeWatchingHost host;
  Intro intro;
  Outcome outcome;
  std::vector<int> flips, cycle;
  Display::Page beforeBreak{};
  test::Pages builtFrames{};
  bool inWhitePass = false, leftovers = false, outsideColumns = false, wrapped = false;
  bool unclippedTop = false;
  int cubeFrames = 0, whiteLines = 0, blackLines = 0;
};

class ActTwoTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = std::make_unique<ActTwoRun>(); }
  static void TearDownTestSuite() { run.reset(); }
  static const test::Pages& pagesAfter(const std::string& scene) {
    return run->host.scenePages.at(scene);
  }
  static std::unique_ptr<ActTwoRun> run;
};
std::unique_ptr<ActTwoRun> ActTwoTest::run;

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
  EXPECT_EQ(run->flips, expected);
}

TEST_F(ActTwoTest, ComputerBreaksIntoRubbleUnderTheFigure) {
  const Display::Page& landing = run->beforeBreak;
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
  EXPECT_EQ(run->cubeFrames, 50);
  EXPECT_EQ(run->whiteLines, 600);
  EXPECT_EQ(run->blackLines, 600);
  EXPECT_FALSE(run->leftovers);
  EXPECT_FALSE(run->outsideColumns);
  EXPECT_FALSE(run->wrapped);
  EXPECT_FALSE(run->unclippedTop);
  EXPECT_TRUE(pageBlack(pagesAfter("rotating-cube")[1]));
  // Drawing takes period time, so the white cube reaches the display in nearly every frame.
  EXPECT_GE(run->host.framesSeen.size(), 45u);
}

TEST_F(ActTwoTest, ClosingLineCyclesTenTimesAndEndsOnPageSeven) {
  std::vector<int> expected;
  for (int round = 0; round < 10; ++round) {
    for (int k = 1; k <= 7; ++k) expected.push_back(k);
  }
  EXPECT_EQ(run->cycle, expected);
  const std::string_view frames[] = {
      "7  h  e     e  n  d", "t  H  e     e  n  d", "t  h  3     e  n  d", "t  h  e     e  n  d",
      "t  h  e     3  n  d", "t  h  e     e  N  d", "t  h  e     e  n  D"};
  for (int k = 1; k <= 7; ++k) {
    EXPECT_TRUE(textShows(run->builtFrames[std::size_t(k)], 12, 10, frames[k - 1], 15)) << k;
  }
}

TEST_F(ActTwoTest, TheIntroEndsWithStatusZeroOnTheTextScreen) {
  EXPECT_EQ(run->outcome.status, 0) << run->outcome.message;
  EXPECT_EQ(run->intro.state().activePage, 0);
  EXPECT_EQ(run->intro.visiblePage(), 7);
  EXPECT_EQ(run->intro.display().mode(), Display::Mode::text);
  EXPECT_EQ(run->host.log.back(), "end of program");
  const test::Pages& pages = pagesAfter("end");
  // Page 0 still holds the rays; pages 1 to 7 the frames of the closing line.
  EXPECT_EQ(test::compareWithGolden("rays-page0", pages[0]), "");
  for (int k = 1; k < 8; ++k) {
    EXPECT_EQ(test::compareWithGolden("end-page" + std::to_string(k), pages[std::size_t(k)]), "");
  }
}

}  // namespace
}  // namespace vemu
