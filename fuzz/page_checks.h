#pragma once

#include <array>
#include <cstdint>

#include "screen/display.h"
#include "screen/screen.h"

namespace vemu::fuzz {

// Whole-page checks of the fuzz targets. They are built without coverage instrumentation or
// sanitizers: they only read whole arrays of the right size, and instrumented, their loops
// would take most of the fuzzing time and steer nothing.

// True when every pixel that differs between the two pages holds `color` in `after`, or, with
// color -1, any colour 0-15.
bool changedOnlyTo(const Display::Page& before, const Display::Page& after, int color);

// True when every pixel of the page holds a colour 0-15.
bool holdsOnlyColors(const Display::Page& page);

bool isBlank(const Display::Page& page);

// One cell of the text grid: a character code printed in a colour. In colour 0 any code shows
// as a blank cell.
struct TextCell {
  std::uint8_t code = 0;
  std::uint8_t color = 0;
};
using TextPage = std::array<TextCell, ScreenState::rows * ScreenState::columns>;

// True when the page shows exactly these cells: every glyph's pixels in its cell's colour and
// every other pixel colour 0.
bool showsText(const Display::Page& page, const TextPage& cells);

}  // namespace vemu::fuzz
