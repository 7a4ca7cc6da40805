#include "platform/capture/picture.h"

#include <algorithm>

namespace vemu::capture {

namespace {

constexpr std::int64_t blinkPeriod = 500'000'000;
constexpr std::int64_t blinkOn = 250'000'000;
constexpr std::uint8_t cursorColor = 7;

// The window's text screen is 80 columns of 25 rows of 14 scan lines with the cursor on lines
// 11 and 12 of a cell: in the picture's 320 x 200 that is 4 pixels wide on rows 6 and 7.
constexpr int cursorWidth = 4;
constexpr int cursorTop = 6;
constexpr int cursorRows = 2;

// Picture rows per group when stretching to 4:3, output rows per group, and the doubled row.
constexpr int aspectFrom = 5;
constexpr int aspectTo = 6;

void showTextScreen(std::int64_t time, Picture& picture) {
  picture.pixels.fill(0);
  if (!textCursorShows(time)) return;
  for (int y = cursorTop; y < cursorTop + cursorRows; ++y) {
    std::fill_n(picture.pixels.begin() + y * Picture::width, cursorWidth, cursorColor);
  }
}

}  // namespace

bool textCursorShows(std::int64_t time) {
  return time % blinkPeriod < blinkOn;
}

void showFrame(const Display::Frame& frame, std::int64_t time, Picture& picture) {
  if (frame.mode == Display::Mode::text) return showTextScreen(time, picture);
  const std::uint8_t zero = frame.colorZeroShows & 15u;
  const std::uint8_t* in = frame.pixels.data();
  std::uint8_t* out = picture.pixels.data();
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const std::uint8_t c = in[i] & 15u;
    out[i] = c == 0 ? zero : c;
  }
}

Rect changedRect(const Picture& before, const Picture& after) {
  int top = 0, bottom = Picture::height;
  while (top < bottom &&
         std::equal(before.row(top), before.row(top) + Picture::width, after.row(top))) {
    ++top;
  }
  if (top == bottom) return {};
  while (std::equal(before.row(bottom - 1), before.row(bottom - 1) + Picture::width,
                    after.row(bottom - 1))) {
    --bottom;
  }
  int left = Picture::width, right = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* a = before.row(y);
    const std::uint8_t* b = after.row(y);
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = x;
    int end = Picture::width;
    while (end > right && a[end - 1] == b[end - 1]) --end;
    right = end;
  }
  return Rect{left, top, right - left, bottom - top};
}

Geometry::Geometry(int scale, bool aspect) : scale_(scale), width_(Picture::width * scale) {
  const int rows = aspect ? Picture::height * aspectTo / aspectFrom : Picture::height;
  for (int r = 0; r < rows; ++r) {
    // Nearest picture row to the centre of stretched row r.
    const int source = aspect ? (2 * r + 1) * aspectFrom / (2 * aspectTo) : r;
    for (int k = 0; k < scale; ++k) sourceRows_.push_back(source);
  }
  firstOutputRow_.assign(Picture::height + 1, height());
  for (int y = height() - 1; y >= 0; --y) {
    firstOutputRow_[static_cast<std::size_t>(sourceRow(y))] = y;
  }
}

Rect Geometry::outputRect(Rect r) const {
  if (r.empty()) return {};
  const int top = firstOutputRow_[static_cast<std::size_t>(r.y)];
  const int bottom = firstOutputRow_[static_cast<std::size_t>(r.y + r.height)];
  return Rect{r.x * scale_, top, r.width * scale_, bottom - top};
}

void Geometry::expandRow(const Picture& picture, int y, int x, int count, std::uint8_t* out) const {
  const std::uint8_t* in = picture.row(sourceRow(y));
  if (scale_ == 1) {
    std::copy_n(in + x, count, out);
    return;
  }
  // Whole runs of `scale` copies, the first and last cut where the range is.
  for (int end = x + count; x < end;) {
    const int run = std::min(scale_ - x % scale_, end - x);
    out = std::fill_n(out, run, in[x / scale_]);
    x += run;
  }
}

}  // namespace vemu::capture
