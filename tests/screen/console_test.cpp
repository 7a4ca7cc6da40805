/*
 * Calls a Screen directly and checks how it prints, scrolls, switches pages, sets colours and
 * clears, without playing any scene. The fixture enters the graphics mode first, because printing
 * is refused in the start-up text mode. The tests then read cells back from the display's pages
 * and the cursor and pen from the screen's state. Arguments out of range are listed in a table and
 * must raise the same fatal error.
 */
#include <gtest/gtest.h>

#include <string>

#include "screen/errors.h"
#include "screen/screen.h"
#include "support/cells.h"
#include "support/recording_host.h"

namespace vemu {
namespace {

class ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override { screen.setScreenMode(ScreenState::graphicsMode, 0, 0); }

  bool cellShows(int page, int row, int column, char code, int color) const {
    return test::cellShows(screen.display().page(page), row, column,
                           static_cast<std::uint8_t>(code), color);
  }
  bool rowBlank(int page, int row) const {
    return test::rowsBlank(screen.display().page(page), row, row);
  }
  Cursor cursor() const { return screen.state().cursor; }

  // The host must be declared before the screen. Members are constructed in declaration order, and
  // the screen is given the host both by reference and by pointer.
  test::RecordingHost host;
  Screen screen{host, &host};
};

TEST_F(ConsoleTest, NineHundredSixtyCharactersFillTheAreaWithoutScrolling) {
  // The letters repeat every 26 cells, so a scroll can be seen: the last cell holds 'X' (959 % 26
  // = 23), and after one scroll the top left cell holds 'O' (40 % 26 = 14), the old start of row
  // 2.
  for (int i = 0; i < 960; ++i) screen.printText(std::string(1, char('A' + i % 26)));
  // Column 41 means that the row is full but the line break is still pending. It happens when the
  // next character arrives, so filling the last cell does not scroll.
  EXPECT_EQ(cursor(), (Cursor{24, 41}));
  EXPECT_TRUE(cellShows(0, 1, 1, 'A', 15));
  EXPECT_TRUE(cellShows(0, 24, 40, char('A' + 959 % 26), 15));

  screen.printText("!");  // one more scrolls and lands at row 24, column 1
  EXPECT_EQ(cursor(), (Cursor{24, 2}));
  EXPECT_TRUE(cellShows(0, 1, 1, char('A' + 40 % 26), 15));
  EXPECT_TRUE(cellShows(0, 24, 1, '!', 15));
  EXPECT_TRUE(cellShows(0, 24, 2, ' ', 15));
}

TEST_F(ConsoleTest, LineEndAtTheBottomScrollsAndRowTwentyFiveStays) {
  // Row 25 lies outside the scrolling area. A line ended there scrolls rows 1 to 24 and puts the
  // cursor on row 24, while the printed text stays where it is.
  screen.moveCursor(25, 1);
  screen.printLine("Z");
  EXPECT_EQ(cursor(), (Cursor{24, 1}));
  EXPECT_TRUE(cellShows(0, 25, 1, 'Z', 15));
  EXPECT_TRUE(rowBlank(0, 24));

  screen.moveCursor(24, 1);
  screen.printLine("FIFTEEN CHARS!!");
  EXPECT_TRUE(cellShows(0, 23, 1, 'F', 15));
  EXPECT_TRUE(cellShows(0, 23, 15, '!', 15));
  EXPECT_TRUE(rowBlank(0, 24));
  EXPECT_EQ(cursor(), (Cursor{24, 1}));
  EXPECT_TRUE(cellShows(0, 25, 1, 'Z', 15));
}

TEST_F(ConsoleTest, EmptyLineOnlyMovesTheCursorOrScrolls) {
  screen.moveCursor(12, 5);
  screen.printLine("");
  EXPECT_EQ(cursor(), (Cursor{13, 1}));
  // The X is placed on row 23 so that the scroll shows: the empty line at row 24 moves it to row
  // 22.
  screen.moveCursor(23, 1);
  screen.printText("X");
  screen.moveCursor(24, 1);
  screen.printLine("");
  EXPECT_TRUE(cellShows(0, 22, 1, 'X', 15));
  EXPECT_EQ(cursor(), (Cursor{24, 1}));
}

TEST_F(ConsoleTest, TextThatDoesNotFitStartsOnTheNextRow) {
  const std::string nineteen(19, 'N');
  const std::string thirtyNine(39, 'T');
  // From column 30 only 11 columns are free, so the 19 characters are not split but start together
  // on row 4 and end at column 19.
  screen.moveCursor(3, 30);
  screen.printText(nineteen);
  EXPECT_EQ(cursor(), (Cursor{4, 20}));
  EXPECT_TRUE(cellShows(0, 4, 1, 'N', 15));
  EXPECT_TRUE(cellShows(0, 3, 30, ' ', 15));

  // 39 characters fit into a row of 40, so the line end moves down by one row, not two.
  screen.moveCursor(6, 1);
  screen.printLine(thirtyNine);
  EXPECT_TRUE(cellShows(0, 6, 39, 'T', 15));
  EXPECT_TRUE(cellShows(0, 6, 40, ' ', 15));
  EXPECT_EQ(cursor(), (Cursor{7, 1}));
}

TEST_F(ConsoleTest, PrintedCellIsReplacedWhole) {
  screen.printText("\xDB");  // full block
  EXPECT_TRUE(cellShows(0, 1, 1, '\xDB', 15));
  screen.moveCursor(1, 1);
  screen.setTextColor(4);
  // A space must clear the block that was there, not just add its own pixels.
  screen.printText(" ");
  EXPECT_TRUE(cellShows(0, 1, 1, ' ', 4));
}

TEST_F(ConsoleTest, PageSwitchKeepsPagesAndCursorsAndResetsColours) {
  screen.setTextColor(6);
  screen.moveCursor(5, 7);
  screen.printText("P0");
  // With no mode given the current one stays. Page 1 becomes active while page 0 remains visible,
  // so the text that follows is drawn out of view.
  screen.setScreenMode(std::nullopt, 1, 0);
  EXPECT_EQ(screen.state().foregroundColor, 15);
  EXPECT_EQ(screen.state().penColor, 15);
  EXPECT_EQ(cursor(), (Cursor{1, 1}));
  screen.printText("P1");
  EXPECT_TRUE(cellShows(1, 1, 1, 'P', 15));
  EXPECT_TRUE(cellShows(0, 5, 7, 'P', 6));
  EXPECT_EQ(screen.visiblePage(), 0);

  // The same pages again: nothing at all happens, not even the colour reset.
  screen.setTextColor(3);
  screen.setScreenMode(std::nullopt, 1, 0);
  EXPECT_EQ(screen.state().foregroundColor, 3);

  screen.setScreenMode(std::nullopt, 0);  // visible follows active
  EXPECT_EQ(screen.visiblePage(), 0);
  // Page 0 kept its own cursor: "P0" began at column 7 and ended before column 9.
  EXPECT_EQ(cursor(), (Cursor{5, 9}));

  screen.setScreenMode(std::nullopt, 1, 1);
  screen.clearScreen();
  EXPECT_TRUE(rowBlank(1, 1));
  EXPECT_TRUE(cellShows(0, 5, 7, 'P', 6));
}

// Colour zero's appearance belongs to the whole screen, so unlike the text colour it survives a
// page switch.
TEST_F(ConsoleTest, BackgroundShowsColourZeroOnEveryPage) {
  screen.setTextColor(2, 1);
  EXPECT_EQ(screen.colorZeroShows(), 1);
  EXPECT_EQ(screen.state().foregroundColor, 2);
  screen.setScreenMode(std::nullopt, 3, 3);
  EXPECT_EQ(screen.colorZeroShows(), 1);
}

TEST_F(ConsoleTest, ClearScreenHomesCursorAndResetsPen) {
  screen.setTextColor(9);
  screen.moveCursor(10, 10);
  screen.clearScreen();
  EXPECT_EQ(cursor(), (Cursor{1, 1}));
  EXPECT_EQ(screen.state().penColor, 9);
  // The pen returns to the middle of the 320 by 200 page and takes the current text colour.
  EXPECT_EQ(screen.state().penX, 160);
  EXPECT_EQ(screen.state().penY, 100);
}

struct BadCall {
  const char* what;
  void (*call)(Screen&);
};

// Deriving from ConsoleTest puts the screen in graphics mode first, so the error comes from the
// argument and not from the mode.
class ConsoleArgumentTest : public ConsoleTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(ConsoleArgumentTest, IsIllegalFunctionCall) {
  try {
    GetParam().call(screen);
    FAIL() << "no error";
  } catch (const FatalError& e) {
    EXPECT_EQ(e.kind(), FatalKind::illegalFunctionCall);
    EXPECT_STREQ(e.what(), "Illegal function call");
  }
}

INSTANTIATE_TEST_SUITE_P(
    OutOfRange, ConsoleArgumentTest,
    ::testing::Values(BadCall{"page 8", [](Screen& s) { s.setScreenMode(std::nullopt, 8, 0); }},
                      BadCall{"visible -1",
                              [](Screen& s) { s.setScreenMode(std::nullopt, 0, -1); }},
                      BadCall{"mode 3", [](Screen& s) { s.setScreenMode(3, 0, 0); }},
                      BadCall{"colour 16", [](Screen& s) { s.setTextColor(16); }},
                      BadCall{"background -1", [](Screen& s) { s.setTextColor(1, -1); }},
                      BadCall{"row 0", [](Screen& s) { s.moveCursor(0, 1); }},
                      BadCall{"row 26", [](Screen& s) { s.moveCursor(26, 1); }},
                      BadCall{"column 41", [](Screen& s) { s.moveCursor(1, 41); }},
                      BadCall{"code 256", [](Screen&) { Screen::charFromCode(256); }},
                      BadCall{"code -1", [](Screen&) { Screen::charFromCode(-1); }}),
    [](const auto& param) {
      std::string name = param.param.what;
      // Test names may hold only letters, digits and underscores, so "code -1" becomes "code__1".
      // Two entries must not end up with the same name.
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      return name;
    });

TEST(ScreenStartTest, PrintingNeedsTheGraphicsMode) {
  test::RecordingHost host;
  Screen screen{host, &host};
  EXPECT_THROW(screen.printText("x"), FatalError);
  EXPECT_THROW(screen.setScreenMode(std::nullopt, 1, 1), FatalError);
  screen.clearScreen();  // the start-up text screen can be cleared
  EXPECT_EQ(screen.display().mode(), Display::Mode::text);
}

}  // namespace
}  // namespace vemu
