#include "platform/picture/picture_feed.h"

#include <utility>

namespace vemu {

PictureFeed::PictureFeed()
    : frame_(std::make_unique<Display::Frame>()),
      picture_(std::make_unique<Picture>()),
      previous_(std::make_unique<Picture>()) {}

void PictureFeed::refresh(const Display& display, std::int64_t time) {
  display.snapshot(*frame_);
  showFrame(*frame_, time, *previous_);
  textScreen_ = frame_->mode == Display::Mode::text;
  changed_ = *previous_ != *picture_;
  wholeChanged_ = false;
  // Unchanged, the new picture is the old one; changed, the old one stays to compare with.
  if (changed_) std::swap(picture_, previous_);
}

void PictureFeed::reset() {
  picture_->pixels.fill(0);
  textScreen_ = true;
  changed_ = true;
  wholeChanged_ = true;
}

Rect PictureFeed::changedRect() const {
  if (!changed_) return {};
  if (wholeChanged_) return Rect{0, 0, Picture::width, Picture::height};
  return vemu::changedRect(*previous_, *picture_);
}

}  // namespace vemu
