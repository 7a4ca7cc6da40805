#include "platform/look/canvas.h"

namespace vemu {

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
  const Rect changed = changedRect(*drawn_, picture);
  if (changed.empty()) return {};
  *drawn_ = picture;
  return renderer_.render(picture, changed, pixels_.data(), width);
}

}  // namespace vemu
