/*
 * Puts one long-lived screen back to its starting state between fuzz inputs and then checks the
 * result. After the mode switches, the screen's state, stroke settings and display settings are
 * compared with a freshly constructed ScreenState and fixed starting values. A mismatch ends the
 * run through fail().
 */
#include "fuzz/fuzz_screen.h"

#include "fuzz/fuzz_input.h"

namespace vemu::fuzz {

namespace {

bool isStartState(const Screen& screen, bool graphics) {
  const ScreenState& s = screen.state();
  const ScreenState fresh;
  // Text mode is an empty `mode`, so has_value() has to equal `graphics`.
  bool same = s.mode.has_value() == graphics && s.activePage == 0 &&
              s.foregroundColor == fresh.foregroundColor && s.penColor == fresh.penColor &&
              s.penX == fresh.penX && s.penY == fresh.penY && s.cursor == fresh.cursor &&
              s.pageCursor == fresh.pageCursor && s.scrollTop == fresh.scrollTop &&
              s.scrollBottom == fresh.scrollBottom;
  const StrokeState& k = screen.strokes();
  same = same && k.strokeScale == 0 && !k.blindNext && !k.stayNext;
  const Display& d = screen.display();
  return same && d.visiblePage() == 0 && d.colorZeroShows() == 0 &&
         d.mode() == (graphics ? Display::Mode::graphics : Display::Mode::text);
}

}  // namespace

Screen& ReusedScreen::reset(bool graphics) {
  // Selecting the mode from the text screen clears every page and resets all the rest.
  screen_.showTextScreen();
  screen_.setScreenMode(ScreenState::graphicsMode, 0, 0);
  // Graphics is selected even when text is wanted, because that selection does the clearing.
  if (!graphics) screen_.showTextScreen();
  if (!isStartState(screen_, graphics)) fail("screen reset", "the state is not a new screen's");
  return screen_;
}

}  // namespace vemu::fuzz
