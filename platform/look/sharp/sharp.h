#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/look/painter.h"
#include "platform/look/pixels.h"
#include "platform/picture/picture.h"
#include "screen/display.h"

namespace vemu {

// The sharp look's row of the table of looks: it fits every output, and puts the picture as
// large as fits.
inline bool sharpFits(Size) {
  return true;
}
Rect sharpPlace(Size area);

// The sharp look, drawn on the processor: each logical pixel enlarged by whole multiples with
// sharp edges, then smoothly (linear filtering) to the picture's size, so that at most one row
// or column between two logical pixels is a blend.
class SharpScaler : public LookPainter {
 public:
  explicit SharpScaler(ChannelOrder order = ChannelOrder::argb) : colors_(packedPalette(order)) {}

  // Prepares for pictures of this size; cheap when the size has not changed. There is no mask.
  void resize(Size picture, CrtMask mask) override;
  Size size() const { return size_; }

  // Draws the picture into `out`, `pitch` pixels apart from row to row.
  void render(const Picture& picture, std::uint32_t* out, std::size_t pitch) override;
  // Draws again only the output rows that show the picture's rows in `changed`, whole, and
  // returns them; `out` is the whole output as for scale.
  Rect render(const Picture& picture, Rect changed, std::uint32_t* out, std::size_t pitch) override;

  // Where one output column (or row) takes its colour: logical pixel a, blended towards b by
  // weight / 256.
  struct Tap {
    int a = 0;
    int b = 0;
    std::uint32_t weight = 0;
  };
  // The whole multiples of 320 x 200 the picture is first enlarged to with sharp pixels, before
  // the smooth scale to `picture`: the smallest that are at least as large, and at least 1.
  static Size prescaleFactors(Size picture);
  // The taps of `outputs` pixels over `inputs` logical pixels enlarged `factor` times.
  static std::vector<Tap> taps(int outputs, int inputs, int factor);

 private:
  // The output columns of one logical pixel: `solid` of its own colour, then perhaps one
  // blended towards the next pixel.
  struct Span {
    int solid = 0;
    std::uint32_t blendWeight = 0;
    bool blends = false;
  };

  void expandRow(const std::uint8_t* source, std::uint32_t* out) const;
  // `source` expanded, from the two rows kept or into the one that is not `keep`.
  const std::uint32_t* expandedRow(const std::uint8_t* source, const std::uint32_t* keep = nullptr);

  void scaleRows(const Picture& picture, int first, int end, std::uint32_t* out, std::size_t pitch);

  const std::array<std::uint32_t, 16>& colors_;
  Size size_;
  std::vector<Span> spans_;
  std::vector<Tap> rows_;
  // Two source rows enlarged to the output's width; rows with the same pixels share one.
  std::array<std::vector<std::uint32_t>, 2> expanded_;
  std::array<const std::uint8_t*, 2> expandedFrom_{};
  std::size_t nextSlot_ = 0;
};

}  // namespace vemu
