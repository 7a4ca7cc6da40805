#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "platform/picture/picture.h"

namespace vemu {

// A message as a presenter lays it over the picture: a dark, slightly translucent panel with an
// amber edge and the text in warm white, in the program's 8 x 8 font enlarged `scale` times.
// Its colours lie outside the 16 of the picture, so that it never reads as part of it.
struct MessageImage {
  Size size;
  std::vector<std::uint32_t> argb;  // 0xAARRGGBB, not premultiplied, row by row
};

// Characters are code page 437; lines are parted by '\n'.
MessageImage drawMessage(std::string_view text, int scale);

// The size of its image.
Size messageSize(std::string_view text, int scale);

// The enlargement that suits a picture of this height: the text about a 30th of it.
int messageScale(int pictureHeight);
// That enlargement, or a smaller one where the text would not fit the picture (1 at least).
int fittingScale(std::string_view text, Size picture);

// Where an overlay goes over the picture: a message near the lower left corner, a mark of
// the play's state in the upper right one, the help in the middle.
enum class Corner { lowerLeft, upperRight, middle };

// Where an overlay of this size goes.
Rect messagePlace(Rect picture, Size message, int scale, Corner corner = Corner::lowerLeft);

}  // namespace vemu
