#include "platform/look/sharp/sharp.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "platform/look/placement.h"

namespace vemu {

namespace {
int ceilDiv(int a, int b) {
  return (a + b - 1) / b;
}

// a * (256 - weight) / 256 + b * weight / 256 per channel, rounded; two channels at a time,
// each in 16 bits of its own, so that the compiler can vectorise whole rows.
std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t weight) {
  constexpr std::uint32_t lanes = 0x00FF00FF;
  constexpr std::uint32_t half = 0x00800080;
  const std::uint32_t keep = 256 - weight;
  const std::uint32_t redBlue = ((a & lanes) * keep + (b & lanes) * weight + half) >> 8;
  const std::uint32_t alphaGreen = ((a >> 8 & lanes) * keep + (b >> 8 & lanes) * weight + half);
  return (redBlue & lanes) | (alphaGreen & ~lanes);
}

bool sameRow(const std::uint8_t* a, const std::uint8_t* b) {
  return a == b || std::memcmp(a, b, Display::width) == 0;
}
}  // namespace

Rect sharpPlace(Size area) {
  return pictureRect(area);
}

Size SharpScaler::prescaleFactors(Size picture) {
  return Size{std::max(1, ceilDiv(picture.width, Display::width)),
              std::max(1, ceilDiv(picture.height, Display::height))};
}

std::vector<SharpScaler::Tap> SharpScaler::taps(int outputs, int inputs, int factor) {
  // Sample the enlarged picture at each output pixel's centre, between the two nearest
  // enlarged pixels, as linear filtering with clamped edges does.
  const int enlarged = inputs * factor;
  std::vector<Tap> result(static_cast<std::size_t>(std::max(outputs, 0)));
  for (int i = 0; i < outputs; ++i) {
    const double u = (i + 0.5) * enlarged / outputs - 0.5;
    const double first = std::floor(u);
    const int left = std::clamp(static_cast<int>(first), 0, enlarged - 1);
    const int right = std::clamp(static_cast<int>(first) + 1, 0, enlarged - 1);
    Tap& tap = result[static_cast<std::size_t>(i)];
    tap.a = left / factor;
    tap.b = right / factor;
    tap.weight = tap.a == tap.b ? 0 : static_cast<std::uint32_t>(std::lround((u - first) * 256));
    if (tap.weight == 0) tap.b = tap.a;
    if (tap.weight == 256) tap = Tap{tap.b, tap.b, 0};
  }
  return result;
}

void SharpScaler::resize(Size picture, CrtMask) {
  if (picture == size_) return;
  size_ = picture;
  const Size factors = prescaleFactors(picture);
  rows_ = taps(picture.height, Display::height, factors.height);

  // The column taps run in order, each solid or a blend between neighbours: as spans per
  // logical pixel they expand a row without a lookup per output column.
  // Enlarged at least to the output's size, two logical pixels blend in one column at most.
  spans_.assign(Display::width, Span{});
  for (const Tap& tap : taps(picture.width, Display::width, factors.width)) {
    Span& span = spans_[static_cast<std::size_t>(tap.a)];
    if (tap.a == tap.b) {
      ++span.solid;
    } else {
      span.blends = true;
      span.blendWeight = tap.weight;
    }
  }
  for (auto& row : expanded_) row.assign(static_cast<std::size_t>(picture.width), 0);
}

void SharpScaler::expandRow(const std::uint8_t* source, std::uint32_t* out) const {
  const std::array<std::uint32_t, 16>& colors = colors_;
  for (int x = 0; x < Display::width; ++x) {
    const Span& span = spans_[static_cast<std::size_t>(x)];
    const std::uint32_t color = colors[source[x] & 15u];
    out = std::fill_n(out, span.solid, color);
    if (span.blends) {
      const std::uint8_t next = source[x + 1];
      *out++ = next == source[x] ? color : blend(color, colors[next & 15u], span.blendWeight);
    }
  }
}

const std::uint32_t* SharpScaler::expandedRow(const std::uint8_t* source,
                                              const std::uint32_t* keep) {
  for (std::size_t i = 0; i < expanded_.size(); ++i) {
    if (expandedFrom_[i] && sameRow(expandedFrom_[i], source)) return expanded_[i].data();
  }
  // The row a blend reads beside this one stays: a row found among those kept may be the one
  // that would be replaced next.
  const std::size_t slot = expanded_[nextSlot_].data() == keep ? 1 - nextSlot_ : nextSlot_;
  nextSlot_ = 1 - slot;
  expandRow(source, expanded_[slot].data());
  expandedFrom_[slot] = source;
  return expanded_[slot].data();
}

void SharpScaler::render(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  scaleRows(picture, 0, size_.height, out, pitch);
}

Rect SharpScaler::render(const Picture& picture, Rect changed, std::uint32_t* out,
                         std::size_t pitch) {
  // Rows run in order, so those that read a changed picture row are one range.
  const auto reads = [&](const Tap& tap) {
    return std::max(tap.a, tap.b) >= changed.y &&
           std::min(tap.a, tap.b) < changed.y + changed.height;
  };
  if (changed.empty()) return {};
  const auto first = std::find_if(rows_.begin(), rows_.end(), reads);
  const auto end = std::find_if_not(first, rows_.end(), reads);
  const int top = static_cast<int>(first - rows_.begin());
  const int bottom = static_cast<int>(end - rows_.begin());
  scaleRows(picture, top, bottom, out + static_cast<std::size_t>(top) * pitch, pitch);
  return Rect{0, top, size_.width, bottom - top};
}

void SharpScaler::scaleRows(const Picture& picture, int first, int end, std::uint32_t* out,
                            std::size_t pitch) {
  expandedFrom_ = {};
  const auto width = static_cast<std::size_t>(size_.width);
  for (int y = first; y < end; ++y) {
    const Tap& tap = rows_[static_cast<std::size_t>(y)];
    const std::uint8_t* rowA = picture.row(tap.a);
    const std::uint8_t* rowB = picture.row(tap.b);
    const std::uint32_t* a = expandedRow(rowA);
    if (sameRow(rowA, rowB)) {
      std::memcpy(out, a, width * sizeof(std::uint32_t));
    } else {
      const std::uint32_t* b = expandedRow(rowB, a);
      for (std::size_t x = 0; x < width; ++x) out[x] = blend(a[x], b[x], tap.weight);
    }
    out += pitch;
  }
}

}  // namespace vemu
