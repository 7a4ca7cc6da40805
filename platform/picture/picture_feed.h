#pragma once

#include <cstdint>
#include <memory>

#include "platform/picture/picture.h"
#include "screen/display.h"

namespace vemu {

// The monitor's picture refresh by refresh, as every presenter and recorder reads it: at each
// refresh it takes what the display shows, resolves it into a Picture, and tells whether and
// where that changed since the refresh before. Before the first refresh it holds the black
// text screen, counted as changed everywhere.
class PictureFeed {
 public:
  PictureFeed();
  PictureFeed(const PictureFeed&) = delete;
  PictureFeed& operator=(const PictureFeed&) = delete;

  // Takes what `display` shows now, `time` nanoseconds after the picture first showed (for the
  // blink of the text screen's cursor). The display may be written meanwhile on another thread.
  void refresh(const Display& display, std::int64_t time);
  // Back to the black text screen, as before the first refresh.
  void reset();

  const Picture& picture() const { return *picture_; }
  // Whether the last refresh (or a reset) changed the picture.
  bool changed() const { return changed_; }
  // Whether the picture is the text screen, whose cursor blinks as time goes on.
  bool textScreen() const { return textScreen_; }
  // The smallest rectangle holding every pixel the last refresh changed, the whole picture
  // after a reset; empty when nothing changed. Worked out when asked: only a presenter that
  // redraws part of the picture pays for it.
  Rect changedRect() const;

 private:
  std::unique_ptr<Display::Frame> frame_;
  std::unique_ptr<Picture> picture_;
  // The picture before the last change; the next refresh resolves into it.
  std::unique_ptr<Picture> previous_;
  bool changed_ = true;
  bool wholeChanged_ = true;
  bool textScreen_ = true;
};

}  // namespace vemu
