// The first act on the virtual host: opening titles, proverbs and banner, bouncing ball, bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "driver/intro.h"
#include "support/cells.h"
#include "support/golden.h"
#include "support/page_pixels.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

using test::cellsBlank;
using test::cellShows;
using test::RecordingHost;
using test::Scene;

// Moments of the opening titles: the title word is its ten stroke strings; the box wipe is 159
// passes of four lines, and the random field follows it.
constexpr int titleStrokeStrings = 10;
constexpr int boxWipeLines = 159 * 4;
// The bursts' centre moves when the ray count reaches 250 and 500, counting from 1: the bursts
// start with the 1st, the 250th and the 500th ray.
constexpr std::array<std::size_t, 3> raysBeforeBurst = {0, 249, 499};

constexpr std::string_view railRow = " \xDB\xDB          \xDB\xDB";
constexpr std::string_view rungRow = " \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";

// Everything the tests look at, gathered in one run of the intro.
struct ActOneRun {
  explicit ActOneRun(VirtualHostOptions options = {}) : host(options), intro(host, &host) {
    host.onOperation = [this](const Operation& op) { observe(op); };
    outcome = intro.run();
  }

  bool titleDrawn() const { return strokes == titleStrokeStrings; }
  // The wipe's first line is being drawn, has been drawn, or all of them have.
  bool firstWipeLine() const { return lines == 1; }
  bool wipeStarted() const { return lines >= 1; }
  bool wipeEnded() const { return lines == boxWipeLines; }
  bool burstStarts() const {
    return std::find(raysBeforeBurst.begin(), raysBeforeBurst.end(), rays.size()) !=
           raysBeforeBurst.end();
  }

  void observe(const Operation& op) {
    const std::string name(op.name);
    timeStretches(name, op);
    if (name == "drawStrokes") ++strokes;
    if (name == "drawLine") ++lines;
    if (host.in(Scene::openingTitles) && name == "moveCursor" && titleDrawn() && !titleCaptured) {
      title = host.page(0), titleCaptured = true;
    }
    if (host.in(Scene::openingTitles) && name == "drawLine" && firstWipeLine())
      secondWallpaper = host.page(0);
    if (host.in(Scene::openingTitles) && name == "moveCursor" && wipeEnded() && !wipeCaptured) {
      wiped = host.page(0), wipeCaptured = true;
    }
    if (host.in(Scene::openingTitles) && wipeEnded() && name == "setTextColor") {
      fieldColors.push_back(int(op.args[0]));
    }
    if (host.in(Scene::openingTitles) && wipeEnded() && name == "printText")
      fieldCodes.emplace_back(op.text);
    if (host.in(Scene::proverbsAndBanner) && name == "printLine" &&
        (op.text == railRow || op.text == rungRow)) {
      ++ladderRows;
      wordVisibleAtScroll |= !cellsBlank(host.page(0), 12, 27, 34);
    }
    if (host.in(Scene::proverbsAndBanner) && name == "printLine" && op.text.empty() &&
        scrollOuts++ == 0) {
      ladder = host.page(0);
    }
    if (host.in(Scene::bouncingBall) && name == "drawEllipse") observeBall(op);
    if (host.in(Scene::closingBursts) && name == "drawLine")
      rays.push_back({op.args[0], op.args[1]});
  }

  // Virtual seconds from the first to the last operation of the effects that have no waits.
  void timeStretches(const std::string& name, const Operation& op) {
    const double now = double(host.now()) * 1e-9;
    const bool zero = name == "printText" && op.text == "0";
    // The first operation after a wallpaper's 960th zero ends it.
    if (!zero && zeros > 0 && zeros % 960 == 0 && fillEnds.size() < zeros / 960) {
      fillEnds.push_back(now);
    }
    if (zero && zeros++ % 960 == 0) fillStarts.push_back(now);
    if (host.in(Scene::openingTitles) && name == "drawLine" && !wipeStarted()) wipeStart = now;
    if (host.in(Scene::openingTitles) && name == "moveCursor" && wipeEnded() && wipeEnd == 0)
      wipeEnd = now;
    if (host.in(Scene::closingBursts) && name == "drawLine" && burstStarts())
      burstTimes.push_back(now);
    if (host.in(Scene::openingTitles)) fieldEnd = now;  // the last operation of the opening titles
  }

  void observeBall(const Operation& op) {
    if (op.args[3] != 0) {
      ++ballFrames;
      return;
    }
    // Before the erase: the ball is on screen.
    for (int y = 0; y < Display::height; ++y) {
      for (int x = 0; x < Display::width; ++x) {
        const int c = host.pixel(0, x, y);
        if (c == 7) lowestBallRow = std::max(lowestBallRow, y);
        if (y == 181 && x >= 20 && x <= 300 && c != 8) floorBroken = true;
      }
    }
  }

  RecordingHost host;
  Intro intro;
  Outcome outcome;
  int strokes = 0, lines = 0;
  Display::Page title{}, secondWallpaper{}, wiped{}, ladder{};
  bool titleCaptured = false, wipeCaptured = false;
  std::vector<int> fieldColors;
  std::vector<std::string> fieldCodes;
  int ladderRows = 0, scrollOuts = 0;
  bool wordVisibleAtScroll = false;
  int ballFrames = 0, lowestBallRow = -1;
  bool floorBroken = false;
  std::vector<std::pair<double, double>> rays;  // the centre each ray starts from
  std::size_t zeros = 0;
  std::vector<double> fillStarts, fillEnds, burstTimes;
  double wipeStart = 0, wipeEnd = 0;
  double fieldEnd = 0;
};

class ActOneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { run = std::make_unique<ActOneRun>(); }
  static void TearDownTestSuite() { run.reset(); }
  static std::unique_ptr<ActOneRun> run;
};
std::unique_ptr<ActOneRun> ActOneTest::run;

TEST_F(ActOneTest, ScenesPlayInOrder) {
  EXPECT_EQ(run->outcome.status, 0) << run->outcome.message;
  std::vector<std::string> ends;
  for (const std::string& line : run->host.log) {
    if (line.rfind("end ", 0) == 0) ends.push_back(line);
  }
  const std::vector<std::string> expected = {
      "end start-up",      "end opening-titles", "end proverbs-and-banner",
      "end bouncing-ball", "end closing-bursts", "end computer-and-figure",
      "end greetings",     "end rotating-cube",  "end credits-and-closing-line",
      "end of program"};
  EXPECT_EQ(ends, expected);
}

TEST_F(ActOneTest, TitleGlyphsHaveTheirColoursExtentsAndDoubleStrokes) {
  const struct {
    int color, left, right, top, bottom;
  } glyphs[] = {{9, 28, 79, 42, 142},
                {10, 97, 148, 92, 142},
                {11, 166, 217, 92, 142},
                {12, 235, 261, 67, 142},
                {13, 284, 285, 42, 142}};
  const Display::Page& page = run->title;
  for (const auto& g : glyphs) {
    int left = 320, right = -1, top = 200, bottom = -1;
    for (int y = 0; y < 200; ++y) {
      for (int x = 0; x < 320; ++x) {
        if (test::pixelAt(page, x, y) != g.color) continue;
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
      }
    }
    EXPECT_EQ(left, g.left) << g.color;
    EXPECT_EQ(right, g.right) << g.color;
    EXPECT_EQ(top, g.top) << g.color;
    EXPECT_EQ(bottom, g.bottom) << g.color;
  }
  // The verticals of V and of the exclamation mark's bar are two pixels wide.
  for (int y = 42; y <= 117; ++y) {
    for (int x : {28, 29, 78, 79, 284, 285}) {
      EXPECT_EQ(test::pixelAt(page, x, y), x < 100 ? 9 : 13) << x << "," << y;
    }
  }
  // The wallpaper of zeros stays around the strokes, in colour 8.
  EXPECT_TRUE(cellShows(page, 1, 1, '0', 8));
  EXPECT_TRUE(cellShows(page, 24, 40, '0', 8));
  EXPECT_TRUE(cellsBlank(page, 25, 1, 40));
}

TEST_F(ActOneTest, SecondWallpaperIsDarkGreyAndHidesTheTitle) {
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 40; ++column) {
      ASSERT_TRUE(cellShows(run->secondWallpaper, row, column, '0', 8)) << row << "," << column;
    }
  }
}

TEST_F(ActOneTest, BoxWipeLeavesTheScreenBlack) {
  ASSERT_TRUE(run->wipeCaptured);
  // Pixel (0, 0) is never drawn by the wipe; the zero's glyph leaves it black anyway.
  for (std::size_t i = 0; i < run->wiped.size(); ++i) ASSERT_EQ(run->wiped[i], 0) << i;
}

TEST_F(ActOneTest, RandomFieldHas959CharactersInRangeAndInColour) {
  ASSERT_EQ(run->fieldCodes.size(), 959u);
  ASSERT_EQ(run->fieldColors.size(), 959u);
  const Display::Page& page = run->host.scenePages.at("opening-titles")[0];
  for (std::size_t i = 0; i < 959; ++i) {
    const auto code = static_cast<std::uint8_t>(run->fieldCodes[i].at(0));
    const int color = run->fieldColors[i];
    EXPECT_GE(code, 90);
    EXPECT_LE(code, 209);
    EXPECT_GE(color, 1);
    EXPECT_LE(color, 15);
    const int row = static_cast<int>(i / 40) + 1, column = static_cast<int>(i % 40) + 1;
    EXPECT_TRUE(cellShows(page, row, column, code, color)) << row << "," << column;
  }
  EXPECT_TRUE(cellsBlank(page, 24, 40, 40));
  EXPECT_TRUE(cellsBlank(page, 25, 1, 40));
  // Not one code or colour throughout: the numbers are random.
  EXPECT_GT(std::set<std::string>(run->fieldCodes.begin(), run->fieldCodes.end()).size(), 100u);
  EXPECT_EQ(std::set<int>(run->fieldColors.begin(), run->fieldColors.end()).size(), 15u);
}

TEST_F(ActOneTest, LadderHasRungsOnEveryFifthRowAndTheWordNeverScrolls) {
  EXPECT_EQ(run->ladderRows, 95);
  EXPECT_FALSE(run->wordVisibleAtScroll);
  EXPECT_EQ(run->scrollOuts, 24);
  const Display::Page& page = run->ladder;
  for (int row = 1; row <= 23; ++row) {
    const bool rung = row % 5 == 1;
    const std::string_view text = rung ? rungRow : railRow;
    for (int column = 1; column <= 15; ++column) {
      ASSERT_TRUE(
          cellShows(page, row, column, static_cast<std::uint8_t>(text[std::size_t(column - 1)]), 6))
          << row << "," << column;
    }
    EXPECT_TRUE(cellsBlank(page, row, 16, 40)) << row;
  }
  EXPECT_TRUE(cellsBlank(page, 24, 1, 40));
  EXPECT_TRUE(cellsBlank(run->host.scenePages.at("proverbs-and-banner")[0], 1, 1, 40));
}

TEST_F(ActOneTest, BallBouncesTwiceAboveAWholeFloorAndLeavesNoTrail) {
  EXPECT_EQ(run->ballFrames, 470);
  EXPECT_EQ(run->lowestBallRow, 180);
  EXPECT_FALSE(run->floorBroken);
  const Display::Page& page = run->host.scenePages.at("bouncing-ball")[0];
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      const int want = (y == 181 && x >= 20 && x <= 300) ? 8 : 0;
      ASSERT_EQ(test::pixelAt(page, x, y), want) << x << "," << y;
    }
  }
}

TEST_F(ActOneTest, RaysComeFromThreeCentresInTheirColours) {
  ASSERT_EQ(run->rays.size(), 749u);
  const std::pair<double, double> centres[] = {{160, 100}, {100, 50}, {240, 50}};
  for (std::size_t i = 0; i < run->rays.size(); ++i) {
    EXPECT_EQ(run->rays[i], centres[i < 249 ? 0 : i < 499 ? 1 : 2]) << i;
  }
  const Display::Page& page = run->host.scenePages.at("closing-bursts")[0];
  std::set<int> colours(page.begin(), page.end());
  EXPECT_EQ(colours, (std::set<int>{0, 9, 10, 11}));
  EXPECT_EQ(test::compareWithGolden("rays-page0", page), "");
}

// Drawing takes the time it took on the period machine, so that the effects without waits are
// seen: nominal durations in virtual time.
TEST_F(ActOneTest, EffectsWithoutWaitsTakeTheirPeriodTime) {
  ASSERT_EQ(run->fillStarts.size(), 2u);
  ASSERT_EQ(run->fillEnds.size(), 2u);
  for (int i = 0; i < 2; ++i) {
    const double fill = run->fillEnds[std::size_t(i)] - run->fillStarts[std::size_t(i)];
    EXPECT_GE(fill, 0.6) << i;
    EXPECT_LE(fill, 1.2) << i;
  }
  const double wipe = run->wipeEnd - run->wipeStart;
  EXPECT_GE(wipe, 1.0);
  EXPECT_LE(wipe, 2.5);
  const double field = run->fieldEnd - run->wipeEnd;
  EXPECT_GE(field, 1.0);
  EXPECT_LE(field, 2.5);
  ASSERT_EQ(run->burstTimes.size(), 3u);
  for (std::size_t i = 0; i < 2; ++i) {  // the first two bursts, each ending where the next starts
    const double burst = run->burstTimes[i + 1] - run->burstTimes[i];
    EXPECT_GE(burst, 0.5) << i;
    EXPECT_LE(burst, 1.5) << i;
  }
}

// Two runs that must give the same sequence of screen operations.
std::vector<std::string> operationsOf(VirtualHostOptions options) {
  RecordingHost host(options);
  Intro intro(host, &host);
  EXPECT_EQ(intro.run().status, 0);
  return host.log;
}

TEST(ActOneSequenceTest, SameOperationsWhateverThePollSpeed) {
  VirtualHostOptions slow;
  slow.pollNanoseconds = 20'000'000;  // about fifty polls a second: the short waits are empty
  EXPECT_EQ(operationsOf(VirtualHostOptions{}), operationsOf(slow));
}

TEST(ActOneSequenceTest, TimeOfDaySeedsTheFieldAndTheRays) {
  VirtualHostOptions morning, evening;
  morning.timeOfDay = TimeOfDay{9, 15, 30, 25};
  evening.timeOfDay = TimeOfDay{21, 40, 5, 70};
  ActOneRun a(morning), b(morning), c(evening);
  EXPECT_EQ(a.fieldCodes, b.fieldCodes);
  EXPECT_EQ(a.host.scenePages.at("closing-bursts")[0], b.host.scenePages.at("closing-bursts")[0]);
  EXPECT_NE(a.fieldCodes, c.fieldCodes);
  EXPECT_NE(a.host.scenePages.at("closing-bursts")[0], c.host.scenePages.at("closing-bursts")[0]);
  // Everything else is the same picture.
  EXPECT_EQ(a.title, c.title);
  EXPECT_EQ(a.ladder, c.ladder);
}

}  // namespace
}  // namespace vemu
