#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/look/palette.h"
#include "platform/picture/picture.h"

namespace vemu {

// The crt look's aperture mask. Video goes without it: a player rescales every frame to its own
// size, and a mask tied to the output's columns then beats against that scaling as moire; nor
// can 4:2:0 chroma, one sample for two columns, hold a colour that alternates every column.
// Without the mask every channel keeps the mask's mean light, so the picture is as bright.
enum class CrtMask { aperture, none };

// The period colour monitor's look on the processor, at any output size with at least three
// rows per picture line: 200 single-scanned lines, each output row lit by the two nearest lines
// through a beam that widens with brightness, a slight horizontal softness, light blended
// linearly, the brightness kept, and an aperture mask on the output's own columns.
//
// The mask can be left out (CrtMask::none), as video leaves it out: see CrtMask.
//
// Everything that varies per pixel is a table lookup or integer arithmetic, and the tables are
// built with integer and IEEE arithmetic only (no library exp or pow), so the same picture and
// size give the same bytes on every machine and compiler.
class CrtRenderer {
 public:
  explicit CrtRenderer(ChannelOrder order = ChannelOrder::argb);

  // Prepares for outputs of this size and mask; cheap when neither has changed.
  void resize(Size output, CrtMask mask = CrtMask::aperture);
  Size size() const { return size_; }
  CrtMask mask() const { return mask_; }

  // Draws the picture into `out`, `pitch` pixels apart from row to row.
  void render(const Picture& picture, std::uint32_t* out, std::size_t pitch);
  // Draws again only the output pixels that the picture's pixels in `changed` light, and
  // returns where they are; `out` is the whole output as for render.
  Rect render(const Picture& picture, Rect changed, std::uint32_t* out, std::size_t pitch);

  // Linear light in fixed point: this is 1.0, and twice it the most a sum of beams holds.
  static constexpr std::uint32_t linearOne = 1u << 15;

 private:
  // The light one picture line gives an output row, per colour and channel, in linear fixed
  // point: the beam's weight at the row's distance from the line, times the colour.
  using Contribution = std::array<std::array<std::uint32_t, 3>, 16>;
  // Output row: the picture lines above and below its centre (-1 or 200 where there is none)
  // and what each gives.
  // Rows of the same phase between two lines light alike.
  struct Row {
    int above = 0;
    int below = 0;
    int phase = 0;
  };
  struct Phase {
    Contribution fromAbove{};
    Contribution fromBelow{};
    // The pixel for each pair of colours above and below (above * 16 + below), on even and on
    // odd output columns (the mask differs).
    std::array<std::array<std::uint32_t, 256>, 2> pixels{};
  };
  // Output columns from `first` on: `count` of them showing picture column `source` alone, or
  // one showing it blended with the next by `next` / 256.
  struct Span {
    int first = 0;
    int count = 0;
    int source = 0;
    std::uint32_t next = 0;
  };

  void placeRows();
  void placeColumns();
  void renderRow(const Picture& picture, const Row& row, int firstColumn, int endColumn,
                 std::uint32_t* out);
  bool sameLines(const Picture& picture, const Row& a, const Row& b, int first, int end) const;
  int firstSource(int column) const;
  int endSource(int column) const;
  std::uint32_t encode(const std::array<std::uint32_t, 3>& light, int column) const;
  std::uint32_t blend(const Phase& phase, int pairLeft, int pairRight, std::uint32_t next,
                      int column) const;

  ChannelOrder order_;
  // Linear light to output levels, whole and through the mask's dimmed channels.
  const std::uint8_t* encodeFull_;
  const std::uint8_t* encodeDimmed_;
  Size size_;
  CrtMask mask_ = CrtMask::aperture;
  std::vector<Row> rows_;
  std::vector<Phase> phases_;
  std::vector<Span> spans_;
  std::vector<std::size_t> spanOfColumn_;
};

}  // namespace vemu
