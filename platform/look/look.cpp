/*
 * Answers questions about looks from one constant table: names, usage text, the next look in turn
 * and the fallback for a size. A look's enum value is also its index there, so rows must stand in
 * enum order. LookRenderer keeps one painter slot per row and passes drawing on to the current
 * look's painter. Call configure before render, since it picks the look and sizes its painter.
 */
#include "platform/look/look.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "platform/look/crt/crt.h"
#include "platform/look/sharp/sharp.h"

namespace vemu {

namespace {
template <typename Painter>
std::unique_ptr<LookPainter> make(ChannelOrder order) {
  return std::make_unique<Painter>(order);
}

// A new look is a folder of its own under platform/look/ and a row here (and in enum Look).
constexpr LookRow table[] = {
    {Look::sharp, "sharp", "square pixels, at any size", sharpFits, sharpPlace, make<SharpScaler>},
    {Look::crt, "crt", "the period monitor's scanlines, with 3 output rows a line or more", crtFits,
     crtPlace, make<CrtRenderer>},
};

static_assert(table[0].look == Look::sharp, "the first look fits every output");
}  // namespace

std::span<const LookRow> looks() {
  return table;
}

const LookRow& lookRow(Look look) {
  const auto i = static_cast<std::size_t>(look);
  // The bounds test comes first so that the table is never read past its end; the second catches
  // rows out of enum order.
  if (i >= std::size(table) || table[i].look != look) throw std::logic_error("a look with no row");
  return table[i];
}

std::string_view lookName(Look look) {
  return lookRow(look).name;
}

std::optional<Look> lookNamed(std::string_view name) {
  for (const LookRow& row : table) {
    if (row.name == name) return row.look;
  }
  return std::nullopt;
}

std::string lookChoices() {
  std::string choices;
  for (std::size_t i = 0; i < std::size(table); ++i) {
    // The last name is joined with " or " and earlier ones with a comma, so three would read "a, b
    // or c".
    if (i > 0) choices += i + 1 == std::size(table) ? " or " : ", ";
    choices += table[i].name;
  }
  return choices;
}

std::string lookUsage(int indent) {
  std::size_t width = 0;
  for (const LookRow& row : table) width = std::max(width, row.name.size());
  std::string lines;
  for (const LookRow& row : table) {
    // Descriptions line up two spaces after the longest name: with "sharp" at 5, "crt" gets 5 - 3
    // + 2 = 4 spaces. The indent must not be negative, as the cast would make it huge.
    lines += std::string(static_cast<std::size_t>(indent), ' ') + std::string(row.name) +
             std::string(width - row.name.size() + 2, ' ') + std::string(row.description) + '\n';
  }
  return lines;
}

Look nextLook(Look look) {
  const auto i = static_cast<std::size_t>(look) + 1;
  return table[i < std::size(table) ? i : 0].look;
}

Look lookFor(Look asked, Size output) {
  return lookRow(asked).fits(output) ? asked : table[0].look;
}

LookRenderer::LookRenderer(ChannelOrder order) : order_(order), painters_(std::size(table)) {}

LookPainter& LookRenderer::painter() {
  auto& painter = painters_[static_cast<std::size_t>(look_)];
  if (!painter) painter = lookRow(look_).painter(order_);
  return *painter;
}

void LookRenderer::configure(Look asked, Size output, CrtMask mask) {
  size_ = output;
  // Set before painter() is called, which goes by look_ to find or make the painter.
  look_ = lookFor(asked, output);
  painter().resize(output, mask);
}

void LookRenderer::render(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  painter().render(picture, out, pitch);
}

Rect LookRenderer::render(const Picture& picture, Rect changed, std::uint32_t* out,
                          std::size_t pitch) {
  return painter().render(picture, changed, out, pitch);
}

void renderLook(const Picture& picture, Look look, Size size, std::span<std::uint8_t> rgb) {
  // A negative side counts as zero, so it matches only an empty buffer.
  const auto width = static_cast<std::size_t>(std::max(size.width, 0));
  const auto height = static_cast<std::size_t>(std::max(size.height, 0));
  if (rgb.size() != width * height * 3) {
    throw std::invalid_argument("renderLook: the buffer is not width * height * 3 bytes");
  }
  LookRenderer renderer;
  renderer.configure(look, size);
  std::vector<std::uint32_t> pixels(width * height);
  renderer.render(picture, pixels.data(), width);
  unpackPixels(pixels, rgb, PixelBytes::rgb);
}

}  // namespace vemu
