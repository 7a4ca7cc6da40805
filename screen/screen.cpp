// The screen mode, page selection, colours and the common bookkeeping of all screen services.
#include <cmath>
#include <limits>

#include "screen/costs.h"
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu {

namespace {

bool isPage(int page) {
  return page >= 0 && page < Display::pageCount;
}
bool isColor(int color) {
  return color >= 0 && color <= 15;
}
double absent() {
  return std::numeric_limits<double>::quiet_NaN();
}
double orAbsent(std::optional<int> v) {
  return v ? *v : absent();
}

}  // namespace

Screen::Screen(Host& host, Observer* observer) : host_(host), observer_(observer) {
  if (observer_) observer_->watch(display_);
}

// Services call this before checking their arguments, so an observer also hears of calls that then
// fail.
void Screen::observe(std::string_view name, std::initializer_list<double> args,
                     std::string_view text) {
  if (!observer_) return;
  Operation op;
  op.name = name;
  // Operation has room for five arguments and nothing checks the count here; a service with more
  // needs a larger array.
  for (double a : args) op.args[static_cast<std::size_t>(op.argCount++)] = a;
  op.text = text;
  observer_->operation(op);
}

void Screen::requireGraphics() const {
  if (!state_.mode) failIllegalFunctionCall();
}

// The host may wait in aboutToShow, and visiblePage takes the display's lock, so both must come
// before the writer locks it. Drawing on a hidden page skips the notice.
Display::PageWriter Screen::writeActivePage() {
  if (state_.activePage == display_.visiblePage()) host_.aboutToShow();
  return display_.writePage(state_.activePage);
}

void Screen::resetPenAndStrokes() {
  state_.penX = 160;
  state_.penY = 100;
  strokes_ = StrokeState{};
}

void Screen::setScreenMode(std::optional<int> mode, std::optional<int> activePage,
                           std::optional<int> visiblePage) {
  observe("setScreenMode", {orAbsent(mode), orAbsent(activePage), orAbsent(visiblePage)});
  if (mode && *mode != ScreenState::graphicsMode) failIllegalFunctionCall();
  // Naming the mode already in use is no change: it keeps the pages and acts as a plain page
  // selection.
  const bool modeChange = mode && mode != state_.mode;
  if (!modeChange) requireGraphics();

  const int active = activePage.value_or(modeChange ? 0 : state_.activePage);
  // An active page given alone is shown as well: page 2 without a visible page draws on 2 and
  // shows 2. With neither given, a mode change takes page 0 for both and a page switch keeps both.
  const int visible =
      visiblePage.value_or(activePage ? active : (modeChange ? 0 : display_.visiblePage()));
  // Checked before any state is touched, so a bad page number leaves the screen as it was.
  if (!isPage(active) || !isPage(visible)) failIllegalFunctionCall();

  // Selecting the pages already in use returns before the resets below, so colours and scroll area
  // survive.
  if (!modeChange && active == state_.activePage && visible == display_.visiblePage()) {
    host_.spend(costs::pageSwitch);
    return;
  }

  if (modeChange || visible != display_.visiblePage()) host_.aboutToShow();
  // Each page keeps its own cursor: the old page's is stored here and the new page's is loaded at
  // the end. A mode change wipes them all in between.
  state_.pageCursor[static_cast<std::size_t>(state_.activePage)] = state_.cursor;
  state_.foregroundColor = 15;
  state_.penColor = 15;
  state_.scrollTop = 1;
  state_.scrollBottom = 24;

  if (modeChange) {
    state_.mode = mode;
    display_.clearAllPages();
    display_.setColorZeroShows(0);
    state_.pageCursor.fill(Cursor{});
    resetPenAndStrokes();
    // Comes after the clearing, so a snapshot from another thread cannot show old pixels in
    // graphics mode. The visible page is set later, but by now all pages are blank.
    display_.setMode(Display::Mode::graphics);
  }

  state_.activePage = active;
  display_.setVisiblePage(visible);
  state_.cursor = state_.pageCursor[static_cast<std::size_t>(active)];
  host_.spend(modeChange ? costs::modeChange : costs::pageSwitch);
}

void Screen::clearScreen() {
  observe("clearScreen", {});
  // On the text screen no page is touched, yet the cursor, pen and stroke state are still reset
  // and the time is still spent.
  if (state_.mode) {
    auto page = writeActivePage();
    std::fill_n(page.pixels(), Display::width * Display::height, std::uint8_t{0});
  }
  state_.cursor = Cursor{};
  resetPenAndStrokes();
  state_.penColor = state_.foregroundColor;
  host_.spend(costs::clearScreen);
}

void Screen::setTextColor(int foreground, std::optional<int> background) {
  observe("setTextColor", {double(foreground), orAbsent(background)});
  if (!isColor(foreground) || (background && !isColor(*background))) failIllegalFunctionCall();
  state_.foregroundColor = foreground;
  // The host is told only when the look of colour 0 really changes.
  if (background && *background != display_.colorZeroShows()) {
    host_.aboutToShow();
    display_.setColorZeroShows(static_cast<std::uint8_t>(*background));
  }
  host_.spend(costs::setTextColor);
}

void Screen::showTextScreen() {
  // With no mode set, drawing services fail, and the next mode selection counts as a change and
  // clears the pages.
  state_.mode.reset();
  host_.aboutToShow();
  display_.setMode(Display::Mode::text);
}

}  // namespace vemu
