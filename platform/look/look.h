#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/look/painter.h"
#include "platform/look/pixels.h"
#include "platform/picture/picture.h"

namespace vemu {

// How the monitor's picture is shown: sharp pixels, or the period colour monitor's scanlines.
// Each is a row of the table of looks, in this order.
enum class Look { sharp, crt };

// A look: what the command lines, the usages, the player's look command and the page know of
// it, where it puts the picture and what draws it. The first row, sharp, fits every output and
// is what the others fall back to where they do not fit.
struct LookRow {
  Look look;
  std::string_view name;
  // For the usages: a line, lower case, with no full stop.
  std::string_view description;
  // Whether it can draw an output of this size.
  bool (*fits)(Size output);
  // Where it puts the picture in an output area, 4:3 and centred.
  Rect (*place)(Size area);
  std::unique_ptr<LookPainter> (*painter)(ChannelOrder order);
};

// Every look, in the order of Look; the player's look command goes through them in turn.
std::span<const LookRow> looks();
const LookRow& lookRow(Look look);

std::string_view lookName(Look look);
// The look called `name`, if any.
std::optional<Look> lookNamed(std::string_view name);
// The looks' names for an option's value: "sharp or crt".
std::string lookChoices();
// The usage's lines of the looks, each "NAME" and its description, after `indent` spaces.
std::string lookUsage(int indent);
// The look after `look` in the table, the first after the last.
Look nextLook(Look look);

// The look an output of this size gets when `asked` is asked for: `asked` where it fits, the
// first row's where not (crt needs look::minCrtRowsPerLine output rows per picture line).
Look lookFor(Look asked, Size output);

// Draws the picture in a look at any size into 32-bit pixels, and again only where it changed.
class LookRenderer {
 public:
  explicit LookRenderer(ChannelOrder order = ChannelOrder::argb);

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
  LookPainter& painter();

  ChannelOrder order_;
  Look look_ = Look::sharp;
  Size size_;
  // Made when first drawn with, by look, and kept for when the look comes back.
  std::vector<std::unique_ptr<LookPainter>> painters_;
};

// The picture in a look at `size`, as 8-bit R, G, B bytes row by row into `rgb`, which holds
// exactly width * height * 3 of them.
void renderLook(const Picture& picture, Look look, Size size, std::span<std::uint8_t> rgb);

}  // namespace vemu
