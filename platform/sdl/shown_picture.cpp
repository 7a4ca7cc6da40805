/*
 * Decides whether a refresh must present, and if so records the place as shown.
 */
#include "platform/sdl/shown_picture.h"

namespace vemu {

bool ShownPicture::change(const PictureFeed& feed, Rect place) {
  if (known_ && place == place_ && !feed.changed()) return false;
  place_ = place;
  known_ = true;
  return true;
}

}  // namespace vemu
