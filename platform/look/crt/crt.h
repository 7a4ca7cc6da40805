#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/look/painter.h"
#include "platform/look/pixels.h"
#include "platform/picture/picture.h"

namespace vemu {

// The crt look's row of the table of looks: it fits outputs with at least
// look::minCrtRowsPerLine rows per picture line, and puts the picture as large as fits with a
// whole number of rows per line, so that every line has the same rows.
bool crtFits(Size output);
Rect crtPlace(Size area);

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
class CrtRenderer : public LookPainter {
 public:
  explicit CrtRenderer(ChannelOrder order = ChannelOrder::argb);

  // Prepares for outputs of this size and mask; cheap when neither has changed.
  void resize(Size output, CrtMask mask) override;
  Size size() const { return size_; }
  CrtMask mask() const { return mask_; }

  // Draws the picture into `out`, `pitch` pixels apart from row to row.
  void render(const Picture& picture, std::uint32_t* out, std::size_t pitch) override;
  // Draws again only the output pixels that the picture's pixels in `changed` light, and
  // returns where they are; `out` is the whole output as for render.
  Rect render(const Picture& picture, Rect changed, std::uint32_t* out, std::size_t pitch) override;

  // Linear light in fixed point: this is 1.0, and twice it the most a sum of beams holds.
  static constexpr std::uint32_t linearOne = 1u << 15;

 private:
  // The palette's channels take four levels, so what a channel of a row shows depends only on
  // the levels above and below it: a level pair, above * 4 + below.
  static constexpr int levelPairs = 16;
  // Output row: the picture lines above and below its centre (-1 or 200 where there is none)
  // and what each gives.
  // Rows of the same phase between two lines light alike.
  struct Row {
    int above = 0;
    int below = 0;
    int phase = 0;
  };
  struct Phase {
    // The light of a channel for each level pair, in linear fixed point.
    std::array<std::uint32_t, levelPairs> light{};
    // The pixel for each pair of colours above and below (above * 16 + below), on even and on
    // odd output columns (the mask differs).
    std::array<std::array<std::uint32_t, 256>, 2> pixels{};
  };
  // An output column showing picture column `source` blended with the next by `next` / 256,
  // whose levels are at `table` in its phase's blend tables.
  struct Blend {
    int column = 0;
    int source = 0;
    std::uint32_t next = 0;
    std::size_t table = 0;
  };

  // A row drawn but for its blended columns: its phase, its blend tables and where it goes.
  struct Unblended {
    const Phase* phase = nullptr;
    const std::uint8_t* tables = nullptr;
    std::uint32_t* out = nullptr;
  };

  void placeRows();
  void placeColumns();
  std::size_t weightIndex(std::uint32_t next);
  void placeBlends();
  void readLines(const Picture& picture, const Row& row, int first, int end);
  void renderRow(const Row& row, int firstColumn, int endColumn, int first, int end,
                 std::uint32_t* out);
  void blendRows(int firstColumn, int endColumn);
  // Per picture line from `firstLine` to `endLine`, the first of them showing the same in
  // picture columns `first` to `end`.
  std::array<std::uint8_t, Picture::height> sameLines(const Picture& picture, int firstLine,
                                                      int endLine, int first, int end) const;
  int firstSource(int column) const;
  int endSource(int column) const;
  std::uint32_t encode(const std::array<std::uint32_t, 3>& light, int column) const;
  std::uint8_t blendLevel(const Phase& phase, std::uint32_t levels, std::uint32_t next,
                          bool dimmed) const;
  std::uint32_t blend(const Phase& phase, const Blend& blend, const std::uint8_t* tables,
                      std::uint32_t levels, ChannelOrder order) const;

  ChannelOrder order_;
  // Linear light to output levels, whole and through the mask's dimmed channels.
  const std::uint8_t* encodeFull_;
  const std::uint8_t* encodeDimmed_;
  Size size_;
  CrtMask mask_ = CrtMask::aperture;
  std::vector<Row> rows_;
  std::vector<Phase> phases_;
  // Per output column: the picture column it shows alone, or the left one of those it blends,
  // as the place of its pixel in solid_ (the mask's odd columns the second of each two).
  std::vector<std::uint16_t> solidOfColumn_;
  // The blended columns from left to right, and per column the first of them at or right of it.
  std::vector<Blend> blends_;
  std::vector<std::size_t> blendFrom_;
  // The distinct blend weights, and for each phase and weight the output level of a blended
  // channel, whole and dimmed, by the level pairs left and right (left + 16 * right); none
  // where there would be too many, and blends are worked out as they are drawn.
  std::vector<std::uint32_t> weights_;
  std::vector<std::uint8_t> blendLevels_;
  // The two lines read, by picture column: their pair of colours, and the level pair of each
  // channel (one byte each, red lowest).
  std::array<std::uint8_t, Picture::width> pairs_{};
  std::array<std::uint32_t, Picture::width> levels_{};
  // The row being drawn: the pixel of each picture column, on even and on odd output columns.
  std::array<std::uint32_t, 2 * Picture::width> solid_{};
  // Rows drawn between the lines read, whose blended columns are still to draw.
  std::vector<Unblended> unblended_;
};

}  // namespace vemu
