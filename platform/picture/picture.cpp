/*
 * Resolves display frames into pictures of colour numbers and finds where two pictures differ.
 * showFrame either copies the graphics pixels or paints the text screen, whose cursor depends on
 * the time alone. changedRect and changedBands both compare row by row, one giving a single
 * rectangle and the other a list. Nothing is kept between calls.
 */
#include "platform/picture/picture.h"

#include <algorithm>

namespace vemu {

namespace {

constexpr std::int64_t blinkPeriod = 500'000'000;
constexpr std::int64_t blinkOn = 250'000'000;
constexpr std::uint8_t cursorColor = 7;

// The text screen is 80 columns of 25 rows of 14 scan lines with the cursor on lines
// 11 and 12 of a cell: in the picture's 320 x 200 that is 4 pixels wide on rows 6 and 7.
constexpr int cursorWidth = 4;
constexpr int cursorTop = 6;
constexpr int cursorRows = 2;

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

// Rounds down to a whole quarter second and adds one, so a time exactly on a change gives the
// following one: 250 ms gives 500 ms.
std::int64_t nextTextCursorChange(std::int64_t time) {
  static_assert(blinkPeriod == 2 * blinkOn, "the cursor turns every blinkOn");
  return (time / blinkOn + 1) * blinkOn;
}

void showFrame(const Display::Frame& frame, std::int64_t time, Picture& picture) {
  if (frame.mode == Display::Mode::text) return showTextScreen(time, picture);
  // Masked like the pixels, to stay within the 16 colours.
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
  // Row top differs, so this stops there at the latest and needs no bound.
  while (std::equal(before.row(bottom - 1), before.row(bottom - 1) + Picture::width,
                    after.row(bottom - 1))) {
    --bottom;
  }
  int left = Picture::width, right = 0;
  for (int y = top; y < bottom; ++y) {
    const std::uint8_t* a = before.row(y);
    const std::uint8_t* b = after.row(y);
    // Both scans stop at the edge found so far, so left only shrinks and right only grows; an
    // unchanged row leaves them as they are.
    int x = 0;
    while (x < left && a[x] == b[x]) ++x;
    left = x;
    int end = Picture::width;
    while (end > right && a[end - 1] == b[end - 1]) --end;
    right = end;
  }
  return Rect{left, top, right - left, bottom - top};
}

std::vector<Rect> changedBands(const Picture& before, const Picture& after, int gap) {
  std::vector<Rect> bands;
  int lastChanged = -1;
  for (int y = 0; y < Picture::height; ++y) {
    const std::uint8_t* a = before.row(y);
    const std::uint8_t* b = after.row(y);
    const std::uint8_t* first = std::mismatch(a, a + Picture::width, b).first;
    if (first == a + Picture::width) continue;
    int right = Picture::width;
    while (a[right - 1] == b[right - 1]) --right;
    const int left = static_cast<int>(first - a);
    // With a gap of 2 after changed row 10, row 13 joins the band and row 14 starts a new one.
    if (bands.empty() || y - lastChanged - 1 > gap) {
      bands.push_back(Rect{left, y, right - left, 1});
    } else {
      Rect& band = bands.back();
      // Taken before band.x moves, since the old width counts from the old x.
      const int bandRight = std::max(band.x + band.width, right);
      band.x = std::min(band.x, left);
      band.width = bandRight - band.x;
      band.height = y + 1 - band.y;
    }
    lastChanged = y;
  }
  return bands;
}

}  // namespace vemu
