#pragma once

#include <cstddef>
#include <cstdint>

#include "platform/picture/picture.h"

namespace vemu {

// A mask on the output's own columns, for the looks that have one. Video goes without it: a
// player rescales every frame to its own size, and a mask tied to the output's columns then
// beats against that scaling as moire; nor can 4:2:0 chroma, one sample for two columns, hold a
// colour that alternates every column. Without the mask every channel keeps the mask's mean
// light, so the picture is as bright. Looks without a mask ignore it.
enum class CrtMask { aperture, none };

// How one look draws the picture at an output size into 32-bit pixels: each look's renderer
// is one of these, made by its row of the table of looks (look.h).
class LookPainter {
 public:
  virtual ~LookPainter() = default;

  // Prepares for outputs of this size and mask; cheap when neither has changed.
  virtual void resize(Size output, CrtMask mask) = 0;
  // Draws the whole picture into `out`, `pitch` pixels apart from row to row.
  virtual void render(const Picture& picture, std::uint32_t* out, std::size_t pitch) = 0;
  // Draws again only the output pixels that show the picture's rectangle `changed`, and
  // returns where they are; `out` is the whole output as for the other render.
  virtual Rect render(const Picture& picture, Rect changed, std::uint32_t* out,
                      std::size_t pitch) = 0;
};

}  // namespace vemu
