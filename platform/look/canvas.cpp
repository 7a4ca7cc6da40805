#include "platform/look/canvas.h"

#include <algorithm>

namespace vemu {

namespace {
// Unchanged picture rows a band of changes goes on over: the crt look's output rows between two
// lines read both, so bands closer than this would draw many of the same rows again.
constexpr int bandGap = 2;

Rect united(Rect a, Rect b) {
  if (a.empty()) return b;
  if (b.empty()) return a;
  const int left = std::min(a.x, b.x), top = std::min(a.y, b.y);
  const int right = std::max(a.x + a.width, b.x + b.width);
  const int bottom = std::max(a.y + a.height, b.y + b.height);
  return Rect{left, top, right - left, bottom - top};
}
}  // namespace

LookCanvas::LookCanvas(ChannelOrder order) : renderer_(order) {}

Rect LookCanvas::draw(const Picture& picture, Look look, Size size) {
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  if (!known_ || size != renderer_.size() || lookFor(look, size) != renderer_.look()) {
    renderer_.configure(look, size);
    pixels_.assign(width * static_cast<std::size_t>(std::max(size.height, 0)), 0);
    renderer_.render(picture, pixels_.data(), width);
    *drawn_ = picture;
    known_ = true;
    return Rect{0, 0, size.width, size.height};
  }
  const std::vector<Rect> bands = changedBands(*drawn_, picture, bandGap);
  if (bands.empty()) return {};
  *drawn_ = picture;
  Rect drawn;
  for (const Rect band : bands) {
    drawn = united(drawn, renderer_.render(picture, band, pixels_.data(), width));
  }
  return drawn;
}

}  // namespace vemu
