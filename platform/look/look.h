#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

#include "platform/look/crt.h"
#include "platform/look/palette.h"
#include "platform/look/sharp.h"
#include "platform/picture/picture.h"

namespace vemu {

// How the monitor's picture is shown: sharp pixels, or the period colour monitor's scanlines.
enum class Look { sharp, crt };

std::string_view lookName(Look look);
// The look called `name` ("sharp" or "crt"), if any.
std::optional<Look> lookNamed(std::string_view name);

// The look an output of this size gets when `asked` is asked for: crt needs at least
// look::minCrtRowsPerLine output rows per picture line, and is sharp below.
Look lookFor(Look asked, Size output);

// Where the picture goes in an output area, 4:3 and centred: with crt, as large as fits with a
// whole number of rows per picture line, so that every line has the same rows; with sharp, or
// where crt would fall back, as large as fits.
Rect lookPictureRect(Look asked, Size area);

// The window's first size on a screen with this usable area: the largest that the crt picture
// fills, a whole number of rows per line and 4:3, within four fifths of the area. On a screen
// too small for crt, the largest whole multiple of 320 x 240 there (at least 320 x 240).
Size defaultWindowSize(Size usable);

// Draws the picture in a look at any size into 32-bit pixels, and again only where it changed.
class LookRenderer {
 public:
  explicit LookRenderer(ChannelOrder order = ChannelOrder::argb) : sharp_(order), crt_(order) {}

  // Prepares for this look, output size and, for crt, mask (cheap when none has changed).
  void configure(Look asked, Size output, CrtMask mask = CrtMask::aperture);
  // What it draws: the look asked for, or sharp where crt does not fit.
  Look look() const { return look_; }
  Size size() const { return size_; }

  // Draws the whole picture into `out`, `pitch` pixels apart from row to row.
  void render(const Picture& picture, std::uint32_t* out, std::size_t pitch);
  // Draws again only the output pixels that show the picture's rectangle `changed`, and
  // returns where they are.
  Rect render(const Picture& picture, Rect changed, std::uint32_t* out, std::size_t pitch);

 private:
  Look look_ = Look::sharp;
  Size size_;
  SharpScaler sharp_;
  CrtRenderer crt_;
};

// The picture in a look at `size`, as 8-bit R, G, B bytes row by row into `rgb`, which holds
// exactly width * height * 3 of them.
void renderLook(const Picture& picture, Look look, Size size, std::span<std::uint8_t> rgb);

}  // namespace vemu
