/*
 * Turns a page into sets of pixel coordinates, so that tests can compare a drawing with an
 * expected shape by set equality. litPixels collects what a page shows, rowPixels and columnPixels
 * build expected lines, and extentOf reduces a set to its bounding box. The stream operators make
 * positions and boxes readable in failure messages.
 */
#pragma once

#include <algorithm>
#include <compare>
#include <ostream>
#include <set>

#include "screen/display.h"

namespace vemu::test {

struct Pixel {
  int x = 0;
  int y = 0;
  // Orders by x first and then y, so a PixelSet runs column by column.
  auto operator<=>(const Pixel&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Pixel& p) {
  return out << '(' << p.x << ',' << p.y << ')';
}

using PixelSet = std::set<Pixel>;

// The position must be on the page: x = -1 in row 1 would read the last pixel of row 0.
inline int pixelAt(const Display::Page& page, int x, int y) {
  return page[static_cast<std::size_t>(y * Display::width + x)];
}

// The pixels of a page that are not colour 0, or only those of one colour.
inline PixelSet litPixels(const Display::Page& page, int color = -1) {
  PixelSet lit;
  for (int y = 0; y < Display::height; ++y) {
    for (int x = 0; x < Display::width; ++x) {
      const int c = pixelAt(page, x, y);
      // Any negative colour selects everything lit; passing 0 selects the background itself.
      if (color < 0 ? c != 0 : c == color) lit.insert({x, y});
    }
  }
  return lit;
}

inline bool onScreen(Pixel p) {
  return p.x >= 0 && p.x < Display::width && p.y >= 0 && p.y < Display::height;
}

// Every pixel of a row (or column) from a to b inclusive.
inline PixelSet rowPixels(int y, int xFrom, int xTo) {
  PixelSet s;
  for (int x = xFrom; x <= xTo; ++x) s.insert({x, y});
  return s;
}
inline PixelSet columnPixels(int x, int yFrom, int yTo) {
  PixelSet s;
  for (int y = yFrom; y <= yTo; ++y) s.insert({x, y});
  return s;
}

// Bounds are inclusive, and the default is the empty box: from 0 to -1 gives width 0.
struct Extent {
  int minX = 0;
  int maxX = -1;
  int minY = 0;
  int maxY = -1;
  int width() const { return maxX - minX + 1; }
  int height() const { return maxY - minY + 1; }
  bool operator==(const Extent&) const = default;
};
inline std::ostream& operator<<(std::ostream& out, const Extent& e) {
  return out << "x " << e.minX << '-' << e.maxX << ", y " << e.minY << '-' << e.maxY;
}

inline Extent extentOf(const PixelSet& pixels) {
  if (pixels.empty()) return {};
  Extent e{pixels.begin()->x, pixels.begin()->x, pixels.begin()->y, pixels.begin()->y};
  for (const Pixel& p : pixels) {
    e.minX = std::min(e.minX, p.x);
    e.maxX = std::max(e.maxX, p.x);
    e.minY = std::min(e.minY, p.y);
    e.maxY = std::max(e.maxY, p.y);
  }
  return e;
}

}  // namespace vemu::test
