// The text console: printing into 8 x 8 cells, wrapping, line ends and scrolling.
#include <algorithm>
#include <cstring>

#include "screen/costs.h"
#include "screen/errors.h"
#include "screen/font.h"
#include "screen/screen.h"

namespace vemu {

namespace {
constexpr int cell = 8;
// One past the last column. The cursor rests here after a row's last cell is filled, and the wrap
// waits for the next character or line end, so printLine of an exactly full row moves down one
// row, not two.
constexpr int rowFull = ScreenState::columns + 1;
}  // namespace

void Screen::moveCursor(int row, int column) {
  observe("moveCursor", {double(row), double(column)});
  // Row 25 is accepted even when it lies below the scroll area; a line end there scrolls the area
  // and leaves the cursor on scrollBottom.
  const bool rowOk = (row >= state_.scrollTop && row <= state_.scrollBottom) || row == 25;
  if (!rowOk || column < 1 || column > ScreenState::columns) failIllegalFunctionCall();
  state_.cursor = Cursor{row, column};
  host_.spend(costs::moveCursor);
}

std::string Screen::charFromCode(int code) {
  if (code < 0 || code > 255) failIllegalFunctionCall();
  return std::string(1, static_cast<char>(code));
}

void Screen::printText(std::string_view text) {
  observe("printText", {}, text);
  print(text, false);
}

void Screen::printLine(std::string_view text) {
  observe("printLine", {}, text);
  print(text, true);
}

void Screen::print(std::string_view text, bool endLine) {
  requireGraphics();
  int scrolls = 0;
  {
    // The writer holds the display's lock, so this block must close before the time is spent.
    auto page = writeActivePage();
    const auto room = static_cast<std::size_t>(rowFull - state_.cursor.column);
    // Text too long for the rest of the row starts on a fresh one: with two cells left, three
    // characters move down whole. At column 1 there is nothing to gain, and the loop below wraps
    // longer text.
    if (text.size() > room && state_.cursor.column > 1) scrolls += lineEnd(page);
    for (char c : text) {
      if (state_.cursor.column == rowFull) scrolls += lineEnd(page);
      putCharacter(page, static_cast<std::uint8_t>(c));
      ++state_.cursor.column;
    }
    if (endLine) scrolls += lineEnd(page);
  }
  host_.spend(costs::printCall + costs::printCharacter * static_cast<std::int64_t>(text.size()) +
              costs::scroll * scrolls);
}

void Screen::putCharacter(Display::PageWriter& page, std::uint8_t code) {
  const Glyph& glyph = glyphFor(code);
  const auto fg = static_cast<std::uint8_t>(state_.foregroundColor);
  const int x0 = (state_.cursor.column - 1) * cell;
  const int y0 = (state_.cursor.row - 1) * cell;
  for (int r = 0; r < cell; ++r) {
    std::uint8_t* out = page.row(y0 + r) + x0;
    const unsigned bits = glyph[static_cast<std::size_t>(r)];
    // Clear cells are written as 0 too, so a character fully replaces what its cell held.
    for (int c = 0; c < cell; ++c) out[c] = (bits & (0x80u >> c)) ? fg : 0;
  }
}

// Returns the number of scrolls made, 0 or 1, which print adds up to charge their time.
int Screen::lineEnd(Display::PageWriter& page) {
  state_.cursor.column = 1;
  if (state_.cursor.row >= state_.scrollBottom) {
    scrollTextArea(page);
    state_.cursor.row = state_.scrollBottom;
    return 1;
  }
  ++state_.cursor.row;
  return 0;
}

void Screen::scrollTextArea(Display::PageWriter& page) {
  const int top = (state_.scrollTop - 1) * cell;
  const int bottom = state_.scrollBottom * cell;  // first pixel row below the area
  // The ranges overlap, hence memmove. With the area at rows 1 to 24, pixel rows 8-191 move to
  // 0-183, rows 184-191 are cleared and text row 25 stays put.
  std::memmove(page.row(top), page.row(top + cell),
               static_cast<std::size_t>((bottom - top - cell) * Display::width));
  std::fill_n(page.row(bottom - cell), cell * Display::width, std::uint8_t{0});
}

}  // namespace vemu
