// The first act on the virtual host: opening titles, proverbs and banner, bouncing ball, bursts.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <memory>
#include <set>
#include <string>

#include "support/cells.h"
#include "support/golden.h"
#include "support/page_pixels.h"
#include "support/recorded_run.h"

namespace vemu {
namespace {

using test::cellsBlank;
using test::cellShows;
using test::firstAfter;
using test::RecordedRun;
using test::RecordingHost;
using test::Scene;
using test::Step;
using test::Steps;
using test::where;

// Moments of the opening titles: the title word is its ten stroke strings; the box wipe is 159
// passes of four lines, and the random field follows it.
constexpr int titleStrokeStrings = 10;
constexpr int boxWipeLines = 159 * 4;
// The bursts' centre moves when the ray count reaches 250 and 500, counting from 1: the bursts
// start with the 1st, the 250th and the 500th ray.
constexpr std::array<std::size_t, 3> raysBeforeBurst = {0, 249, 499};
// One wallpaper is 960 zeros, 24 rows of 40 columns, so row 25 keeps no zero. The timing test cuts
// the list of zeros into two blocks of this size.
constexpr std::size_t wallpaperZeros = 24 * 40;

// This string and the next are both 15 characters long: a space, then 14 columns of blocks or
// gaps. The ladder test indexes them by column 1 to 15, so their lengths must stay equal.
constexpr std::string_view railRow = " \xDB\xDB          \xDB\xDB";
constexpr std::string_view rungRow = " \xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB\xDB";

// The whole text has to be "0", so a longer string that contains a zero does not count. A lone "0"
// printed anywhere else in the run would upset the count of 2 * 960 in the timing test.
bool isZero(const Step& s) {
  return s.is("printText") && s.text == "0";
}

// The moments of the first act, found in the list of one run's steps.
struct ActOneRun {
  // The run has finished when the constructor returns. The accessors below just search its
  // recorded steps or rebuild a page from them, which is why they are const.
  explicit ActOneRun(VirtualHostOptions options = {}) : run(options) {}

  // The tenth stroke string is at position 9, and the first cursor move after it marks the
  // finished title. The second wallpaper has not yet been printed at that step.
  const Step& titleDrawn() const {
    const Steps strokes = run.in(Scene::openingTitles, "drawStrokes");
    return *firstAfter(run.steps, strokes.at(titleStrokeStrings - 1).index, "moveCursor");
  }
  Steps wipeLines() const { return run.in(Scene::openingTitles, "drawLine"); }
  // The last of the 636 wipe lines is at position 635. The cursor move that follows it both ends
  // the wipe and opens the random field, so the timing test measures both from this one step.
  const Step& wipeEnded() const {
    return *firstAfter(run.steps, wipeLines().at(boxWipeLines - 1).index, "moveCursor");
  }
  // The random field: what the opening titles do after the wipe.
  Steps field(std::string_view name) const {
    // The opening titles also print the wallpapers, with the same operations as the field.
    // Comparing the index with the end of the wipe drops those earlier prints and colour changes.
    const std::size_t wiped = wipeEnded().index;
    return where(run.in(Scene::openingTitles, name),
                 [&](const Step& s) { return s.index > wiped; });
  }
  // One string per print, in print order, so position i in this list is also the i-th cell of the
  // field, counted along the rows.
  std::vector<std::string> fieldCodes() const {
    std::vector<std::string> codes;
    for (const Step& s : field("printText")) codes.push_back(s.text);
    return codes;
  }
  // Rows are recognised by their exact text, so the proverbs and the empty lines of the same scene
  // are left out.
  Steps ladderRows() const {
    return where(run.in(Scene::proverbsAndBanner, "printLine"),
                 [](const Step& s) { return s.text == railRow || s.text == rungRow; });
  }
  // Empty lines are the ones that push the ladder off the screen. The first of them therefore
  // marks the moment when the ladder stands complete.
  Steps scrollOuts() const {
    return where(run.in(Scene::proverbsAndBanner, "printLine"),
                 [](const Step& s) { return s.text.empty(); });
  }
  // The page is taken before the marking step takes effect. In ladder() below this matters,
  // because that step is itself a scroll and would already have moved the rows up.
  Display::Page title() const { return run.pageBefore(titleDrawn()); }
  Display::Page ladder() const { return run.pageBefore(scrollOuts().at(0)); }
  const Display::Page& pageAfter(const std::string& scene) const {
    return run.host.scenePages.at(scene)[0];
  }

  RecordedRun run;
};

// The tests of this suite share one run, made before the first of them and released after the
// last. They should therefore only read it: a test that changed it would affect those that follow.
class ActOneTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { act = std::make_unique<ActOneRun>(); }
  static void TearDownTestSuite() { act.reset(); }
  static std::unique_ptr<ActOneRun> act;
};
std::unique_ptr<ActOneRun> ActOneTest::act;

TEST_F(ActOneTest, ScenesPlayInOrder) {
  EXPECT_EQ(act->run.outcome.status, 0) << act->run.outcome.message;
  std::vector<std::string> ends;
  for (const std::string& line : act->run.host.log) {
    // rfind with position 0 tests for a prefix. The closing "end of program" also begins with "end
    // ", which is why it is the last expected entry although it is not a scene.
    if (line.rfind("end ", 0) == 0) ends.push_back(line);
  }
  const std::vector<std::string> expected = {
      "end start-up",      "end opening-titles", "end proverbs-and-banner",
      "end bouncing-ball", "end closing-bursts", "end computer-and-figure",
      "end greetings",     "end rotating-cube",  "end credits-and-closing-line",
      "end of program"};
  EXPECT_EQ(ends, expected);
}

// Each glyph has a colour of its own, so its bounding box can be measured by looking for that
// colour across the whole page.
TEST_F(ActOneTest, TitleGlyphsHaveTheirColoursExtentsAndDoubleStrokes) {
  const struct {
    int color, left, right, top, bottom;
  } glyphs[] = {{9, 28, 79, 42, 142},
                {10, 97, 148, 92, 142},
                {11, 166, 217, 92, 142},
                {12, 235, 261, 67, 142},
                {13, 284, 285, 42, 142}};
  const Display::Page page = act->title();
  for (const auto& g : glyphs) {
    // The box starts inside out. A colour that is missing from the page leaves 320, -1, 200 and
    // -1, which match no expected extent, so the test fails instead of passing by accident.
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
      // Columns 28, 29, 78 and 79 belong to the glyph in colour 9, and columns 284 and 285 to the
      // one in colour 13. Any x between the two groups would do as the dividing value.
      EXPECT_EQ(test::pixelAt(page, x, y), x < 100 ? 9 : 13) << x << "," << y;
    }
  }
  // The wallpaper of zeros stays around the strokes, in colour 8.
  EXPECT_TRUE(cellShows(page, 1, 1, '0', 8));
  EXPECT_TRUE(cellShows(page, 24, 40, '0', 8));
  EXPECT_TRUE(cellsBlank(page, 25, 1, 40));
}

TEST_F(ActOneTest, SecondWallpaperIsDarkGreyAndHidesTheTitle) {
  // Just before the first wipe line the second wallpaper is complete. Finding a plain zero in all
  // 960 cells proves that no title pixel shows through.
  const Display::Page page = act->run.pageBefore(act->wipeLines().at(0));
  for (int row = 1; row <= 24; ++row) {
    for (int column = 1; column <= 40; ++column) {
      ASSERT_TRUE(cellShows(page, row, column, '0', 8)) << row << "," << column;
    }
  }
}

TEST_F(ActOneTest, BoxWipeLeavesTheScreenBlack) {
  // The count is asserted first because wipeEnded() looks up the 636th line.
  ASSERT_EQ(act->wipeLines().size(), std::size_t(boxWipeLines));
  const Display::Page wiped = act->run.pageBefore(act->wipeEnded());
  // Pixel (0, 0) is never drawn by the wipe; the zero's glyph leaves it black anyway.
  for (std::size_t i = 0; i < wiped.size(); ++i) ASSERT_EQ(wiped[i], 0) << i;
}

// The field stops one cell short of the full area: 23 rows of 40 and then 39 make 959. The last
// character, i = 958, lands at row 24, column 39, and column 40 stays blank.
TEST_F(ActOneTest, RandomFieldHas959CharactersInRangeAndInColour) {
  const std::vector<std::string> codes = act->fieldCodes();
  std::vector<int> colors;
  for (const Step& s : act->field("setTextColor")) colors.push_back(int(s.arg(0)));
  ASSERT_EQ(codes.size(), 959u);
  ASSERT_EQ(colors.size(), 959u);
  const Display::Page& page = act->pageAfter("opening-titles");
  for (std::size_t i = 0; i < 959; ++i) {
    // The cast to unsigned keeps codes above 127 positive where char is signed; otherwise 209
    // would read as -47 and fail the lower bound.
    const auto code = static_cast<std::uint8_t>(codes[i].at(0));
    const int color = colors[i];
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
  EXPECT_GT(std::set<std::string>(codes.begin(), codes.end()).size(), 100u);
  // All 15 colours must turn up among the 959 draws, whereas for the 120 possible codes more than
  // 100 distinct ones are enough.
  EXPECT_EQ(std::set<int>(colors.begin(), colors.end()).size(), 15u);
}

TEST_F(ActOneTest, LadderHasRungsOnEveryFifthRowAndTheWordNeverScrolls) {
  const Steps rows = act->ladderRows();
  EXPECT_EQ(rows.size(), 95u);
  EXPECT_EQ(act->scrollOuts().size(), 24u);
  // Before each ladder row is printed, columns 27 to 34 of row 12 must be blank. Text carried
  // upwards by the scrolling would show up there.
  act->run.replay(rows, [](const Step& row, const RecordingHost& host) {
    EXPECT_TRUE(cellsBlank(host.page(0), 12, 27, 34)) << "the word scrolls at step " << row.index;
  });
  const Display::Page page = act->ladder();
  for (int row = 1; row <= 23; ++row) {
    // Rungs fall on rows 1, 6, 11, 16 and 21. Of the 95 rows printed, the 23 that have not
    // scrolled away are on screen.
    const bool rung = row % 5 == 1;
    const std::string_view text = rung ? rungRow : railRow;
    for (int column = 1; column <= 15; ++column) {
      ASSERT_TRUE(
          cellShows(page, row, column, static_cast<std::uint8_t>(text[std::size_t(column - 1)]), 6))
          << row << "," << column;
    }
    EXPECT_TRUE(cellsBlank(page, row, 16, 40)) << row;
  }
  // Row 24 is blank because ending a line there scrolls the area and leaves the cursor on an empty
  // row.
  EXPECT_TRUE(cellsBlank(page, 24, 1, 40));
  EXPECT_TRUE(cellsBlank(act->pageAfter("proverbs-and-banner"), 1, 1, 40));
}

TEST_F(ActOneTest, BallBouncesTwiceAboveAWholeFloorAndLeavesNoTrail) {
  const Steps ellipses = act->run.in(Scene::bouncingBall, "drawEllipse");
  // Argument 3 is the colour, and an ellipse in colour 0 is an erase. What remains after
  // subtracting the erases is the number of times the ball is drawn.
  const auto erases = where(ellipses, [](const Step& s) { return s.arg(3) == 0; });
  EXPECT_EQ(ellipses.size() - erases.size(), 470u);
  int lowestBallRow = -1;
  bool floorBroken = false;
  // Before each erase the ball is on screen.
  act->run.replay(erases, [&](const Step&, const RecordingHost& host) {
    for (int y = 0; y < Display::height; ++y) {
      for (int x = 0; x < Display::width; ++x) {
        const int c = host.pixel(0, x, y);
        // The lowest ball row is the maximum over the whole run. It must be 180, directly above
        // the floor on row 181, and a ball that was never seen would leave it at -1.
        if (c == 7) lowestBallRow = std::max(lowestBallRow, y);
        if (y == 181 && x >= 20 && x <= 300 && c != 8) floorBroken = true;
      }
    }
  });
  EXPECT_EQ(lowestBallRow, 180);
  EXPECT_FALSE(floorBroken);
  const Display::Page& page = act->pageAfter("bouncing-ball");
  for (int y = 0; y < 200; ++y) {
    for (int x = 0; x < 320; ++x) {
      // Only the floor may remain. A ball pixel that an erase missed would still have colour 7
      // here.
      const int want = (y == 181 && x >= 20 && x <= 300) ? 8 : 0;
      ASSERT_EQ(test::pixelAt(page, x, y), want) << x << "," << y;
    }
  }
}

TEST_F(ActOneTest, RaysComeFromThreeCentresInTheirColours) {
  const Steps rays = act->run.in(Scene::closingBursts, "drawLine");
  ASSERT_EQ(rays.size(), 749u);
  const std::pair<double, double> centres[] = {{160, 100}, {100, 50}, {240, 50}};
  for (std::size_t i = 0; i < rays.size(); ++i) {
    // i counts from 0, so the first centre has rays 0 to 248, the second 249 to 498 and the third
    // 499 to 748: 249 + 250 + 250 = 749.
    EXPECT_EQ(std::pair(rays[i].arg(0), rays[i].arg(1)), centres[i < 249   ? 0
                                                                 : i < 499 ? 1
                                                                           : 2])
        << i;
  }
  const Display::Page& page = act->pageAfter("closing-bursts");
  std::set<int> colours(page.begin(), page.end());
  EXPECT_EQ(colours, (std::set<int>{0, 9, 10, 11}));
  EXPECT_EQ(test::compareWithGolden("rays-page0", page), "");
}

// Drawing takes the time it took on the period machine, so that the effects without waits are
// seen: nominal durations in virtual time.
TEST_F(ActOneTest, EffectsWithoutWaitsTakeTheirPeriodTime) {
  const Steps& steps = act->run.steps;
  const Steps zeros = where(steps, isZero);
  // Asserting the count keeps the lookups below in range; the highest is zeros[1919].
  ASSERT_EQ(zeros.size(), 2 * wallpaperZeros);
  for (std::size_t i = 0; i < 2; ++i) {
    // A wallpaper ends with the first operation after its last zero.
    const std::size_t last = zeros[(i + 1) * wallpaperZeros - 1].index;
    const auto after = where(steps, [&](const Step& s) { return s.index > last && !isZero(s); });
    ASSERT_FALSE(after.empty()) << i;
    const double fill = after.front().seconds - zeros[i * wallpaperZeros].seconds;
    EXPECT_GE(fill, 0.6) << i;
    EXPECT_LE(fill, 1.2) << i;
  }
  const Step& wipeEnd = act->wipeEnded();
  const double wipe = wipeEnd.seconds - act->wipeLines().at(0).seconds;
  EXPECT_GE(wipe, 1.0);
  EXPECT_LE(wipe, 2.5);
  const double field = act->run.in(Scene::openingTitles).back().seconds - wipeEnd.seconds;
  EXPECT_GE(field, 1.0);
  EXPECT_LE(field, 2.5);
  const Steps rays = act->run.in(Scene::closingBursts, "drawLine");
  // The loop reads up to rays[499], so at least 500 rays are needed.
  ASSERT_GT(rays.size(), raysBeforeBurst.back());
  for (std::size_t i = 0; i < 2; ++i) {  // the first two bursts, each ending where the next starts
    const double burst = rays[raysBeforeBurst[i + 1]].seconds - rays[raysBeforeBurst[i]].seconds;
    EXPECT_GE(burst, 0.5) << i;
    EXPECT_LE(burst, 1.5) << i;
  }
}

// The log must not depend on how many polls fit into a wait. A wait that counted polls, or an
// operation issued once per poll, would make the two logs differ.
TEST(ActOneSequenceTest, SameOperationsWhateverThePollSpeed) {
  VirtualHostOptions slow;
  slow.pollNanoseconds = 20'000'000;  // about fifty polls a second: the short waits are empty
  const RecordedRun nominal, slowly(slow);
  EXPECT_EQ(nominal.outcome.status, 0);
  EXPECT_EQ(slowly.outcome.status, 0);
  EXPECT_EQ(nominal.host.log, slowly.host.log);
}

TEST(ActOneSequenceTest, TimeOfDaySeedsTheFieldAndTheRays) {
  VirtualHostOptions morning, evening;
  morning.timeOfDay = TimeOfDay{9, 15, 30, 25};
  evening.timeOfDay = TimeOfDay{21, 40, 5, 70};
  // Runs a and b share a start time and must agree exactly, which shows that the clock is the only
  // source of variation. Run c starts at another time and must differ in the field and the rays.
  ActOneRun a(morning), b(morning), c(evening);
  EXPECT_EQ(a.fieldCodes(), b.fieldCodes());
  EXPECT_EQ(a.pageAfter("closing-bursts"), b.pageAfter("closing-bursts"));
  EXPECT_NE(a.fieldCodes(), c.fieldCodes());
  EXPECT_NE(a.pageAfter("closing-bursts"), c.pageAfter("closing-bursts"));
  // Everything else is the same picture.
  EXPECT_EQ(a.title(), c.title());
  EXPECT_EQ(a.ladder(), c.ladder());
}

}  // namespace
}  // namespace vemu
