#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/look/palette.h"
#include "platform/picture/picture.h"

namespace vemu {

// The period colour monitor's look on the processor, at any output size with at least three
// rows per picture line: 200 single-scanned lines, each output row lit by the two nearest lines
// through a beam that widens with brightness, a slight horizontal softness, light blended
// linearly, the brightness kept, and an aperture mask on the output's own columns.
//
// Everything that varies per pixel is a table lookup or integer arithmetic, and the tables are
// built with integer and IEEE arithmetic only (no library exp or pow), so the same picture and
// size give the same bytes on every machine and compiler.
class CrtRenderer {
 public:
  explicit CrtRenderer(ChannelOrder order = ChannelOrder::argb);

  // Prepares for outputs of this size; cheap when the size has not changed.
  void resize(Size output);
  Size size() const { return size_; }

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
  struct Row {
    int above = 0;
    int below = 0;
    Contribution fromAbove{};
    Contribution fromBelow{};
  };
  // Output column: the picture column at or left of its centre, and how much of the next one
  // it shows, out of 256.
  struct Column {
    int left = 0;
    std::uint32_t next = 0;
  };

  Row rowAt(int y) const;
  void renderRow(const Picture& picture, const Row& row, int firstColumn, int endColumn,
                 std::uint32_t* out);
  std::uint32_t encode(const std::array<std::uint32_t, 3>& light, int column) const;

  ChannelOrder order_;
  Size size_;
  std::vector<Row> rows_;
  std::vector<Column> columns_;
  // One output row's light per picture column, and that light as pixels on even and odd
  // output columns (the mask differs).
  std::array<std::array<std::uint32_t, 3>, Picture::width> light_{};
  std::array<std::array<std::uint32_t, Picture::width>, 2> solid_{};
};

}  // namespace vemu
