#pragma once

#include "platform/look/look.h"
#include "platform/picture/picture.h"

namespace vemu {

// Where the picture goes in a window or on a canvas, and how large a window starts. All sizes
// are in output pixels; every place is 4:3 and centred, and the rest is the black border.

// The 320 x 200 picture as a period monitor showed it, 4:3, as large as fits: the sharp look's
// place.
Rect pictureRect(Size output);

// Where the picture goes in an output area: where the look asked for puts it (crt as large as
// fits with a whole number of rows per picture line, so that every line has the same rows;
// sharp as pictureRect), or where its fallback does if it does not fit there.
Rect lookPictureRect(Look asked, Size area);

// The largest whole multiple of 320 x 240 within `room`, and never less than 320 x 240: a
// window's size for sharp pixels.
Size sharpWindowSize(Size room);

// The window's first size on a screen with this usable area: the largest that the crt picture
// fills, a whole number of rows per line and 4:3, within four fifths of the area. On a screen
// too small for crt, sharpWindowSize there.
Size defaultWindowSize(Size usable);

}  // namespace vemu
