#include "platform/look/placement.h"

#include <algorithm>

namespace vemu {

namespace {
constexpr int monitorWidth = 320;  // one logical pixel wide, 1.2 tall: a 4:3 picture
constexpr int monitorHeight = 240;
}  // namespace

Rect pictureRect(Size output) {
  // The widest 4:3 rectangle that fits: as wide as the window unless that is too tall.
  int width = std::min(output.width, output.height * 4 / 3);
  int height = width * 3 / 4;
  width = std::max(width, 0);
  height = std::max(height, 0);
  return Rect{(output.width - width) / 2, (output.height - height) / 2, width, height};
}

Rect lookPictureRect(Look asked, Size area) {
  const Rect place = lookRow(asked).place(area);
  if (lookFor(asked, Size{place.width, place.height}) == asked) return place;
  return looks().front().place(area);
}

Size sharpWindowSize(Size room) {
  const int byWidth = room.width / monitorWidth;
  const int byHeight = room.height / monitorHeight;
  const int multiple = std::max(1, std::min(byWidth, byHeight));
  return Size{monitorWidth * multiple, monitorHeight * multiple};
}

Size defaultWindowSize(Size usable) {
  // Four fifths of the usable area leave room for the window's frame and for what is beside it.
  const Size room{usable.width * 4 / 5, usable.height * 4 / 5};
  const Rect crt = lookPictureRect(Look::crt, Size{room.width, room.height});
  const Size lines{crt.width, crt.height};
  if (lookFor(Look::crt, lines) == Look::crt) return lines;
  return sharpWindowSize(room);
}

}  // namespace vemu
