// Straight lines: the quarter-pixel rasteriser and the outcode clipper that drawLine and the
// stroke strings share.
#include <algorithm>
#include <cstdlib>
#include <utility>

#include "screen/costs.h"
#include "screen/errors.h"
#include "screen/numeric.h"
#include "screen/screen.h"

namespace vemu {

namespace {

constexpr int maxX = Display::width - 1;
constexpr int maxY = Display::height - 1;

// Outcode bits, tested and cleared in this order.
constexpr int leftOfScreen = 1;
constexpr int rightOfScreen = 2;
constexpr int aboveScreen = 4;
constexpr int belowScreen = 8;

struct Point {
  int x;
  int y;
};

int outcode(Point p) {
  return (p.x < 0 ? leftOfScreen : 0) | (p.x > maxX ? rightOfScreen : 0) |
         (p.y < 0 ? aboveScreen : 0) | (p.y > maxY ? belowScreen : 0);
}

// num / den rounded to the nearest integer, halves away from zero.
std::int64_t roundHalfAway(std::int64_t num, std::int64_t den) {
  const std::int64_t quotient = num / den;
  const std::int64_t remainder = num % den;
  if (2 * std::abs(remainder) < std::abs(den)) return quotient;
  return (num < 0) != (den < 0) ? quotient - 1 : quotient + 1;
}

// The coordinate `along` of the point where the line from p to q crosses `cross` = edge, where
// p and q are given as (cross, along) pairs. The whole quotient and the remainder are handled
// apart, the way a 16-bit divider would; a whole quotient beyond 15 bits is an overflow.
int crossingAt(int edge, int pCross, int pAlong, int qCross, int qAlong) {
  const std::int64_t t = edge - pCross;
  const std::int64_t w = qCross - pCross;  // never 0: p and q lie on opposite sides of edge
  const std::int64_t h = qAlong - pAlong;
  const std::int64_t q0 = h / w;
  if (q0 > 32767 || q0 < -32767) failOverflow();
  const std::int64_t r0 = h - q0 * w;
  // t / w lies in (0, 1], so the result lies between pAlong and qAlong.
  return static_cast<int>(pAlong + q0 * t + roundHalfAway(r0 * t, w));
}

// Moves p onto the first screen edge its outcode names, along the line towards q.
void moveOntoEdge(Point& p, Point q, int code) {
  if (code & (leftOfScreen | rightOfScreen)) {
    const int edge = (code & leftOfScreen) ? 0 : maxX;
    p = {edge, crossingAt(edge, p.x, p.y, q.x, q.y)};
  } else {
    const int edge = (code & aboveScreen) ? 0 : maxY;
    p = {crossingAt(edge, p.y, p.x, q.y, q.x), edge};
  }
}

// Both end points on the screen. A pixel steps to the next row (or column) as soon as the exact
// line is a quarter of a pixel away from it. Returns the number of pixels set.
int rasterise(Display::PageWriter& page, Point a, Point b, std::uint8_t color) {
  if (b.x < a.x) std::swap(a, b);
  const int dx = b.x - a.x;
  const int m = std::abs(b.y - a.y);
  const int rowStep = b.y < a.y ? -Display::width : Display::width;
  std::uint8_t* const pixels = page.pixels();
  int at = a.y * Display::width + a.x;
  if (m < dx) {
    int e = 4 * m - dx;
    for (int k = 0; k <= dx; ++k, ++at) {
      pixels[at] = color;
      if (e < 0) {
        e += 4 * m;
      } else {
        e += 4 * (m - dx);
        at += rowStep;
      }
    }
    return dx + 1;
  } else {
    int e = 4 * dx - m;
    for (int k = 0; k <= m; ++k, at += rowStep) {
      pixels[at] = color;
      if (e < 0) {
        e += 4 * dx;
      } else {
        e += 4 * (dx - m);
        ++at;
      }
    }
    return m + 1;
  }
}

}  // namespace

int Screen::drawClippedLine(Display::PageWriter& page, int xa, int ya, int xb, int yb,
                            std::uint8_t color) {
  Point a{xa, ya};
  Point b{xb, yb};
  // Every move puts one outside coordinate on an edge and keeps inside ones inside (or ends the
  // line through a shared bit), so at most four moves happen.
  for (;;) {
    const int codeA = outcode(a);
    const int codeB = outcode(b);
    if ((codeA | codeB) == 0) return rasterise(page, a, b, color);
    if (codeA & codeB) return 0;
    if (codeA) {
      moveOntoEdge(a, b, codeA);
    } else {
      moveOntoEdge(b, a, codeB);
    }
  }
}

int Screen::colorFromNumber(int value) {
  return std::min(value & 0xFF, 15);
}

std::uint8_t Screen::takePenColor(int color) {
  state_.penColor = color == -1 ? state_.foregroundColor : colorFromNumber(color);
  return static_cast<std::uint8_t>(state_.penColor);
}

void Screen::drawLine(Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, int color) {
  observe("drawLine", {x1.value, y1.value, x2.value, y2.value, double(color)});
  requireGraphics();
  const std::int16_t xa = roundToInteger(x1.value);
  const std::int16_t ya = roundToInteger(y1.value);
  const std::int16_t xb = roundToInteger(x2.value);
  const std::int16_t yb = roundToInteger(y2.value);
  const std::uint8_t drawn = takePenColor(color);
  int pixels = 0;
  {
    auto page = writeActivePage();
    pixels = drawClippedLine(page, xa, ya, xb, yb, drawn);
  }
  state_.penX = xb;
  state_.penY = yb;
  host_.spend(costs::lineCall + costs::pixel * pixels);
}

}  // namespace vemu
