/*
 * Keeps at most one still during the run, each candidate replacing the one before, and renders
 * only the survivor in finish. With a moment given, picture chooses it; without one, operation and
 * waitStarts do, by noting which waits have strokes drawn before them. posterPixels then draws it
 * in the look and places it on black.
 */
#include "platform/capture/poster_recorder.h"

#include <algorithm>
#include <span>

#include "platform/look/placement.h"
#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"

namespace vemu::capture {

PosterRecorder::PosterRecorder(const std::string& path, std::optional<std::int64_t> at, Size size,
                               Look look)
    : staged_(StagedPath::Kind::file, path), at_(at), size_(size), look_(look) {}

// Pictures come in time order, so for a moment of 100 and pictures at 0, 60 and 120 the one at 60
// remains.
void PosterRecorder::picture(const Picture& picture, std::int64_t time, bool) {
  // A picture shows from its time on: the still at a moment is the last one shown by then.
  if (at_ && time <= *at_) still_ = picture;
}

void PosterRecorder::operation(const Operation& operation, std::int64_t) {
  if (!titleDone_ && operation.name == "drawStrokes") strokesDrawn_ = true;
}

// For strokes, wait, strokes, wait, wait, the second wait's picture is kept: the third finds no
// strokes since and closes the title. Waits before the first stroke find still_ empty and close
// nothing.
void PosterRecorder::waitStarts(const WaitStart& wait) {
  if (at_ || titleDone_) return;
  if (!strokesDrawn_) {
    // A wait after the strokes with none drawn before it: the title is complete.
    titleDone_ = still_.has_value();
    return;
  }
  strokesDrawn_ = false;
  // What the display holds as the wait starts is the picture the wait shows.
  Display::Frame frame;
  wait.display.snapshot(frame);
  Picture picture;
  showFrame(frame, 0, picture);
  still_ = picture;
}

void PosterRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  if (!still_) {
    failToWrite(staged_.finalPath(), at_ ? "the moment is not in the part recorded"
                                         : "the part recorded does not draw the title word");
  }
  const std::vector<std::uint8_t> rgb = posterPixels(*still_, look_, size_);
  const auto row = static_cast<std::size_t>(size_.width) * 3;
  writeRgbPng(
      staged_.path(), size_.width, size_.height,
      [&](int y) { return rgb.data() + static_cast<std::size_t>(y) * row; }, staged_.finalPath());
  summary_ = staged_.finalPath() + ": " + std::to_string(size_.width) + " x " +
             std::to_string(size_.height) + " in the " + std::string(lookName(look_)) + " look";
}

std::vector<std::uint8_t> posterPixels(const Picture& picture, Look look, Size size) {
  const Rect rect = lookPictureRect(look, size);
  const Size inner{rect.width, rect.height};
  std::vector<std::uint8_t> drawn(static_cast<std::size_t>(inner.width) *
                                  static_cast<std::size_t>(inner.height) * 3);
  renderLook(picture, look, inner, drawn);
  // The bytes start at zero, which is black, so whatever the copy below leaves alone is the
  // border.
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(size.width) *
                                static_cast<std::size_t>(size.height) * 3);
  const auto innerRow = static_cast<std::size_t>(inner.width) * 3;
  for (int y = 0; y < inner.height; ++y) {
    // With the picture at x 240, y 0 of a 1920-pixel-wide poster, its row 1 starts at byte (1920 +
    // 240) * 3 = 6480. The rectangle must lie within size, or the copy would run outside rgb.
    std::copy_n(drawn.data() + static_cast<std::size_t>(y) * innerRow, innerRow,
                rgb.data() + (static_cast<std::size_t>(rect.y + y) * std::size_t(size.width) +
                              static_cast<std::size_t>(rect.x)) *
                                 3);
  }
  return rgb;
}

}  // namespace vemu::capture
