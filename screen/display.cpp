/*
 * Guards the page settings and whole-page operations with one mutex, which each function here
 * holds for its whole body. PageWriter holds the same non-recursive mutex, so a thread must let
 * its writer go before calling any of these.
 */
#include "screen/display.h"

namespace vemu {

void Display::setVisiblePage(int page) {
  std::lock_guard lock(mutex_);
  // Not range-checked here: setScreenMode lets only existing pages through, and snapshot indexes
  // with this value.
  visiblePage_ = page;
}

void Display::setColorZeroShows(std::uint8_t color) {
  std::lock_guard lock(mutex_);
  colorZeroShows_ = color;
}

void Display::setMode(Mode mode) {
  std::lock_guard lock(mutex_);
  mode_ = mode;
}

void Display::clearAllPages() {
  std::lock_guard lock(mutex_);
  for (Page& p : pages_) p.fill(0);
}

int Display::visiblePage() const {
  std::lock_guard lock(mutex_);
  return visiblePage_;
}

Display::Mode Display::mode() const {
  std::lock_guard lock(mutex_);
  return mode_;
}

std::uint8_t Display::colorZeroShows() const {
  std::lock_guard lock(mutex_);
  return colorZeroShows_;
}

void Display::snapshot(Frame& frame) const {
  std::lock_guard lock(mutex_);
  frame.mode = mode_;
  frame.colorZeroShows = colorZeroShows_;
  frame.pixels = pages_[visiblePage_];
}

}  // namespace vemu
