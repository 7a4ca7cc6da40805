#pragma once

#include "platform/picture/picture.h"

namespace vemu {

// Where the picture goes in a window or on a canvas. All sizes are in output pixels.

// The largest whole multiple of 320 x 240 within `room`, and never less than 320 x 240: a
// window's size for sharp pixels.
Size sharpWindowSize(Size room);

// The 320 x 200 picture as a period monitor showed it, 4:3, as large as fits, centred; the rest
// of the window is the black border.
Rect pictureRect(Size output);

// The whole multiples of 320 x 200 the picture is first enlarged to with sharp pixels, before a
// smooth scale to the picture's own size: the smallest that are at least as large as the
// picture, within the renderer's largest texture.
Size prescaleFactors(Rect picture, Size maxTexture);

}  // namespace vemu
