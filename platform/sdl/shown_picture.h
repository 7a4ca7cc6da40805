#pragma once

#include "platform/picture/picture.h"
#include "platform/picture/picture_feed.h"

namespace vemu {

// What the window shows now. Drawing the picture again costs far more than comparing it, so a
// refresh presents only when the picture would look different: the feed's picture changed, or
// where it goes, or the window lost its contents.
class ShownPicture {
 public:
  // Whether showing the feed's picture at `place` changes what the window shows; if so, it is
  // taken as shown. Asked after every refresh of the feed.
  bool change(const PictureFeed& feed, Rect place);
  // The window's contents are lost or stale: the next refresh draws again.
  void forget() { known_ = false; }

 private:
  Rect place_;
  bool known_ = false;
};

}  // namespace vemu
