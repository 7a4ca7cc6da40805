#pragma once

#include <array>
#include <cstdint>
#include <vector>

#include "screen/display.h"

namespace vemu::capture {

// What the window shows at one refresh, as colour numbers of the standard palette: on the
// graphics screen colour 0 is already the colour it shows, the text screen is black with its
// blinking cursor in the top-left cell.
struct Picture {
  static constexpr int width = Display::width;
  static constexpr int height = Display::height;
  std::array<std::uint8_t, width * height> pixels{};

  const std::uint8_t* row(int y) const { return pixels.data() + y * width; }
  bool operator==(const Picture&) const = default;
};

// The text screen's cursor blinks twice a second, on for the first quarter of each half, as in
// the window; `time` counts from the start of the program.
bool textCursorShows(std::int64_t time);

// The picture a refresh at `time` shows of `frame`.
void showFrame(const Display::Frame& frame, std::int64_t time, Picture& picture);

struct Rect {
  int x = 0, y = 0, width = 0, height = 0;
  bool empty() const { return width <= 0 || height <= 0; }
  bool operator==(const Rect&) const = default;
};

// The smallest rectangle holding every pixel in which the two pictures differ; empty when they
// are the same.
Rect changedRect(const Picture& before, const Picture& after);

// How pictures become output images with sharp pixels: every pixel repeated `scale` times
// across and down, and with `aspect` the 200 rows stretched to the 240 of a 4:3 picture by
// showing the middle row of every five twice (rows 2, 7, 12 and so on).
class Geometry {
 public:
  explicit Geometry(int scale = 1, bool aspect = false);

  int width() const { return width_; }
  int height() const { return static_cast<int>(sourceRows_.size()); }
  // The picture row that output row y shows.
  int sourceRow(int y) const { return sourceRows_[static_cast<std::size_t>(y)]; }
  // The output rectangle that shows the picture rectangle `r`.
  Rect outputRect(Rect r) const;
  // Output row y from output column x on, `count` pixels of colour numbers.
  void expandRow(const Picture& picture, int y, int x, int count, std::uint8_t* out) const;

 private:
  int scale_;
  int width_;
  std::vector<int> sourceRows_;
  std::vector<int> firstOutputRow_;  // per picture row, and one past the last
};

}  // namespace vemu::capture
