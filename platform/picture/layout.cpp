#include "platform/picture/layout.h"

#include <algorithm>

#include "screen/display.h"

namespace vemu {

namespace {
constexpr int monitorWidth = 320;  // one logical pixel wide, 1.2 tall: a 4:3 picture
constexpr int monitorHeight = 240;

// Rounds up for a of zero or more and positive b: 641 over 320 gives 3, 640 gives 2.
int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}
}  // namespace

Size sharpWindowSize(Size room) {
  const int byWidth = room.width / monitorWidth;
  const int byHeight = room.height / monitorHeight;
  const int multiple = std::max(1, std::min(byWidth, byHeight));
  return Size{monitorWidth * multiple, monitorHeight * multiple};
}

Rect pictureRect(Size output) {
  // The widest 4:3 rectangle that fits: as wide as the window unless that is too tall.
  int width = std::min(output.width, output.height * 4 / 3);
  int height = width * 3 / 4;
  width = std::max(width, 0);
  height = std::max(height, 0);
  return Rect{(output.width - width) / 2, (output.height - height) / 2, width, height};
}

Size prescaleFactors(Rect picture, Size maxTexture) {
  // At least 1, since std::clamp needs an upper bound no lower than its lower one.
  const int maxX = std::max(1, maxTexture.width / Display::width);
  const int maxY = std::max(1, maxTexture.height / Display::height);
  return Size{std::clamp(ceilDiv(picture.width, Display::width), 1, maxX),
              std::clamp(ceilDiv(picture.height, Display::height), 1, maxY)};
}

}  // namespace vemu
