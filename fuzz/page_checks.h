#pragma once

#include "screen/display.h"

namespace vemu::fuzz {

// Whole-page checks of the drawing fuzzer. They are built without coverage instrumentation:
// instrumented, their loops would take most of the fuzzing time and steer nothing.

// True when every pixel that differs between the two pages holds `color` in `after`, or, with
// color -1, any colour 0-15.
bool changedOnlyTo(const Display::Page& before, const Display::Page& after, int color);

// True when every pixel of the page holds a colour 0-15.
bool holdsOnlyColors(const Display::Page& page);

bool isBlank(const Display::Page& page);

}  // namespace vemu::fuzz
