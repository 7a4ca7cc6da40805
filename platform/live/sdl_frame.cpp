/*
 * Turns a frame's colour indices into 32-bit pixels through a table of 16 colours made once per
 * frame, and keeps a copy of the last picture shown, so that one that would look the same is not
 * taken as a change.
 */
#include "platform/live/sdl_frame.h"

#include <array>

#include "screen/palette.h"

namespace vemu {

namespace {
std::uint32_t argb(Rgb c) {
  // Alpha is always full: red 255, green 85, blue 0 gives 0xFFFF5500.
  return 0xFF000000u | std::uint32_t{c.r} << 16 | std::uint32_t{c.g} << 8 | std::uint32_t{c.b};
}
}  // namespace

void convertPalette(const Display::Frame& frame, std::array<std::uint32_t, 16>& colors) {
  const std::array<Rgb, 16> shown = shownPalette(frame.colorZeroShows);
  for (std::size_t i = 0; i < colors.size(); ++i) colors[i] = argb(shown[i]);
}

void convertFrame(const Display::Frame& frame, std::uint32_t* out, std::size_t pitch) {
  std::array<std::uint32_t, 16> colors{};
  convertPalette(frame, colors);

  const std::uint8_t* in = frame.pixels.data();
  for (int y = 0; y < Display::height; ++y, out += pitch) {
    // The input rows follow each other without gaps, while output rows start `pitch` apart; the
    // mask keeps the index within the 16 colours.
    for (int x = 0; x < Display::width; ++x) out[x] = colors[*in++ & 15u];
  }
}

bool ShownPicture::same(const Display::Frame& frame, bool cursorOn, Rect place) const {
  if (!known_ || frame.mode != frame_->mode || !(place == place_)) return false;
  // The text screen shows none of the pages, the graphics screen no cursor.
  if (frame.mode == Display::Mode::text) return cursorOn == cursorOn_;
  return frame.colorZeroShows == frame_->colorZeroShows && frame.pixels == frame_->pixels;
}

bool ShownPicture::change(const Display::Frame& frame, bool cursorOn, Rect place) {
  if (same(frame, cursorOn, place)) return false;
  *frame_ = frame;
  cursorOn_ = cursorOn;
  place_ = place;
  known_ = true;
  return true;
}

}  // namespace vemu
