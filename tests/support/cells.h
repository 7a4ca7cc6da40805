#pragma once

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "screen/display.h"
#include "screen/font.h"

namespace vemu::test {

// True when the text cell at (row, column) shows exactly the glyph of `code` in `color` on
// colour 0, as printing leaves it.
inline bool cellShows(const Display::Page& page, int row, int column, std::uint8_t code,
                      int color) {
  const Glyph& glyph = glyphFor(code);
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) {
      const bool on = glyph[static_cast<std::size_t>(y)] & (0x80 >> x);
      const auto i =
          static_cast<std::size_t>(((row - 1) * 8 + y) * Display::width + (column - 1) * 8 + x);
      if (page[i] != (on ? color : 0)) return false;
    }
  }
  return true;
}

// True when the text stands from (row, column) on in `color`.
inline bool textShows(const Display::Page& page, int row, int column, std::string_view text,
                      int color) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const int at = column + static_cast<int>(i);
    if (!cellShows(page, row, at, static_cast<std::uint8_t>(text[i]), color)) return false;
  }
  return true;
}

inline bool cellsBlank(const Display::Page& page, int row, int firstColumn, int lastColumn) {
  for (int column = firstColumn; column <= lastColumn; ++column) {
    if (!cellShows(page, row, column, ' ', 0)) return false;
  }
  return true;
}

// Every pixel of text rows firstRow to lastRow is colour 0.
inline bool rowsBlank(const Display::Page& page, int firstRow, int lastRow) {
  return std::all_of(page.begin() + (firstRow - 1) * 8 * Display::width,
                     page.begin() + lastRow * 8 * Display::width,
                     [](std::uint8_t c) { return c == 0; });
}

}  // namespace vemu::test
