#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "screen/display.h"

namespace vemu {

// A rectangle of pixels, and a size, in whatever pixels the context says.
struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

struct Size {
  int width = 0;
  int height = 0;
  bool operator==(const Size&) const = default;
};

// What the monitor shows at one refresh, as colour numbers of the standard palette: on the
// graphics screen colour 0 is already the colour it shows, the text screen is black with its
// blinking cursor in the top-left cell. The window, the page, screenshots and captures all show
// this picture; they differ only in how they turn colour numbers into pixels and scale them.
struct Picture {
  static constexpr int width = Display::width;
  static constexpr int height = Display::height;
  std::array<std::uint8_t, width * height> pixels{};

  const std::uint8_t* row(int y) const { return pixels.data() + y * width; }
  bool operator==(const Picture&) const = default;
};

// The text screen's cursor blinks twice a second: on for the first quarter of a second of each
// half. `time` is in nanoseconds since the picture first showed.
bool textCursorShows(std::int64_t time);
// When the cursor next turns on or off, after `time`.
std::int64_t nextTextCursorChange(std::int64_t time);

// The picture that `frame` shows at `time` (for the cursor's blink).
void showFrame(const Display::Frame& frame, std::int64_t time, Picture& picture);

// The smallest rectangle holding every pixel in which the two pictures differ; empty when they
// are the same.
Rect changedRect(const Picture& before, const Picture& after);

// The same pixels in bands of rows, top to bottom, each as narrow as its own rows allow: a band
// goes on over at most `gap` unchanged rows. Two things moving far apart then cost their own
// areas to draw again, not the rectangle between them.
std::vector<Rect> changedBands(const Picture& before, const Picture& after, int gap);

}  // namespace vemu
