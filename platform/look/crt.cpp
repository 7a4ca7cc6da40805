#include "platform/look/crt.h"

#include <algorithm>
#include <cmath>

#include "platform/look/parameters.h"
#include "screen/palette.h"

namespace vemu {

namespace {

using look::beamNarrowest;
using look::beamWidest;
using look::colourBoost;
using look::gammaIn;
using look::gammaOut;
using look::horizontalSoftness;
using look::maskDim;
using look::scanlineStrength;

// exp and log from + - * / alone: the library's may differ in the last bit from one C library
// to another (glibc here, musl in the page), and the tables must not.
double steadyExp(double x) {
  // exp(x) = exp(x / 2^12)^(2^12), the small one from its series.
  constexpr int halvings = 12;
  const double y = x / double(1 << halvings);
  double term = 1, sum = 1;
  for (int n = 1; n <= 10; ++n) {
    term = term * y / n;
    sum += term;
  }
  for (int i = 0; i < halvings; ++i) sum *= sum;
  return sum;
}

double steadyLog(double x) {
  // x = m * 2^k with m in [0.5, 1), then log m = 2 atanh((m - 1) / (m + 1)).
  constexpr double ln2 = 0.693147180559945309417;
  int k = 0;
  while (x >= 1) x /= 2, ++k;
  while (x < 0.5) x *= 2, --k;
  const double z = (x - 1) / (x + 1);
  const double z2 = z * z;
  double power = z, sum = 0;
  for (int n = 1; n < 60; n += 2) {
    sum += power / n;
    power *= z2;
  }
  return 2 * sum + k * ln2;
}

double steadyPow(double x, double exponent) {
  return x <= 0 ? 0 : steadyExp(exponent * steadyLog(x));
}

// The light of each channel of each palette colour, 0 to 1.
using PaletteLight = std::array<std::array<double, 3>, 16>;
const PaletteLight& paletteLight() {
  static const PaletteLight light = [] {
    PaletteLight table{};
    for (std::size_t c = 0; c < table.size(); ++c) {
      const Rgb rgb = standardPalette[c];
      const std::uint8_t levels[3] = {rgb.r, rgb.g, rgb.b};
      for (std::size_t ch = 0; ch < 3; ++ch) table[c][ch] = steadyPow(levels[ch] / 255.0, gammaIn);
    }
    return table;
  }();
  return light;
}

// Linear light (CrtRenderer::linearOne is 1.0, sums reach twice that) to output levels: the
// level whose light is nearest, found by the midpoints between levels. The second table is the
// mask's dimmed channel, the third every channel without the mask: its mean light.
struct Encoding {
  static constexpr std::size_t size = 2 * CrtRenderer::linearOne;
  std::array<std::uint8_t, size> full{};
  std::array<std::uint8_t, size> dimmed{};
  std::array<std::uint8_t, size> unmasked{};

  Encoding() {
    std::size_t i = 0;
    for (int level = 0; level < 256; ++level) {
      const double upper = level == 255 ? 2.0 : steadyPow((level + 0.5) / 255.0, gammaOut);
      const double limit = upper * CrtRenderer::linearOne;
      for (; i < size && double(i) < limit; ++i) full[i] = static_cast<std::uint8_t>(level);
    }
    const auto dim = static_cast<std::uint32_t>(std::lround(maskDim * 65536));
    const std::uint32_t mean = (65536 + dim) / 2;
    for (std::size_t j = 0; j < size; ++j) {
      dimmed[j] = full[(j * dim) >> 16];
      unmasked[j] = full[(j * mean) >> 16];
    }
  }
};

const Encoding& encoding() {
  static const Encoding tables;
  return tables;
}

// The beam's light at `distance` lines from its centre, for a channel of light `light`: a
// Gaussian, whose width for the narrowest beam leaves the middle of the gap between two lines
// `scanlineStrength` darker than their centres, and which widens with the beam's diameter.
double beam(double distance, double light) {
  static const double narrowestSigma = 0.5 / std::sqrt(2 * steadyLog(2 / (1 - scanlineStrength)));
  const double diameter = beamNarrowest + (beamWidest - beamNarrowest) * light;
  const double sigma = narrowestSigma * diameter / beamNarrowest;
  return steadyExp(-distance * distance / (2 * sigma * sigma));
}

// What a line gives a row at `distance`, per colour and channel; nothing where there is no line.
void contribute(double distance, bool exists, std::array<std::array<std::uint32_t, 3>, 16>& out) {
  for (std::size_t c = 0; c < out.size(); ++c) {
    for (std::size_t ch = 0; ch < 3; ++ch) {
      const double light = paletteLight()[c][ch];
      const double value =
          exists ? colourBoost * beam(distance, light) * light * CrtRenderer::linearOne : 0;
      out[c][ch] = static_cast<std::uint32_t>(std::lround(value));
    }
  }
}

int floorDiv(long long a, long long b) {
  const long long q = a / b;
  return static_cast<int>(q * b > a ? q - 1 : q);
}

std::uint32_t clip(std::uint32_t light) {
  return std::min<std::uint32_t>(light, Encoding::size - 1);
}

}  // namespace

CrtRenderer::CrtRenderer(ChannelOrder order)
    : order_(order), encodeFull_(encoding().full.data()), encodeDimmed_(encoding().dimmed.data()) {
  paletteLight();
}

void CrtRenderer::placeRows() {
  rows_.clear();
  phases_.clear();
  // Each row's centre in picture lines, whose centres are at whole numbers: exactly, as the
  // fraction (2y + 1) * 200 / 2H - 1/2.
  const long long denominator = 2LL * size_.height;
  std::vector<long long> phaseKeys;
  const auto exists = [](int line) { return line >= 0 && line < Picture::height; };
  for (int y = 0; y < size_.height; ++y) {
    const long long numerator = (2LL * y + 1) * Picture::height - size_.height;
    Row row;
    row.above = floorDiv(numerator, denominator);
    row.below = row.above + 1;
    const long long past = numerator - row.above * denominator;
    const long long key = past * 4 + (exists(row.above) ? 2 : 0) + (exists(row.below) ? 1 : 0);
    const auto known = std::find(phaseKeys.begin(), phaseKeys.end(), key);
    row.phase = static_cast<int>(known - phaseKeys.begin());
    if (known == phaseKeys.end()) {
      phaseKeys.push_back(key);
      const double below = double(past) / double(denominator);
      Phase& phase = phases_.emplace_back();
      contribute(below, exists(row.above), phase.fromAbove);
      contribute(1 - below, exists(row.below), phase.fromBelow);
      for (std::size_t pair = 0; pair < 256; ++pair) {
        const auto& a = phase.fromAbove[pair >> 4];
        const auto& b = phase.fromBelow[pair & 15u];
        const std::array<std::uint32_t, 3> light{a[0] + b[0], a[1] + b[1], a[2] + b[2]};
        phase.pixels[0][pair] = encode(light, 0);
        phase.pixels[1][pair] = encode(light, 1);
      }
    }
    row.above = std::clamp(row.above, 0, Picture::height - 1);
    row.below = std::clamp(row.below, 0, Picture::height - 1);
    rows_.push_back(row);
  }
}

void CrtRenderer::placeColumns() {
  spans_.clear();
  spanOfColumn_.clear();
  const long long denominator = 2LL * size_.width;
  for (int x = 0; x < size_.width; ++x) {
    // The column's centre in picture pixels, and how far past the pixel left of it.
    const long long numerator = (2LL * x + 1) * Picture::width - size_.width;
    int source = floorDiv(numerator, denominator);
    const double past = double(numerator - source * denominator) / double(denominator);
    const double towardsNext = std::clamp((past - 0.5) / horizontalSoftness + 0.5, 0.0, 1.0);
    auto next = static_cast<std::uint32_t>(std::lround(towardsNext * 256));
    if (next == 256) ++source, next = 0;
    if (source < 0 || source >= Picture::width - 1) next = 0;
    source = std::clamp(source, 0, Picture::width - 1);
    const bool extends =
        !spans_.empty() && next == 0 && spans_.back().next == 0 && spans_.back().source == source;
    if (extends) {
      ++spans_.back().count;
    } else {
      spans_.push_back(Span{x, 1, source, next});
    }
    spanOfColumn_.push_back(spans_.size() - 1);
  }
}

void CrtRenderer::resize(Size output, CrtMask mask) {
  if (output == size_ && mask == mask_) return;
  size_ = output;
  mask_ = mask;
  const bool masked = mask == CrtMask::aperture;
  encodeFull_ = masked ? encoding().full.data() : encoding().unmasked.data();
  encodeDimmed_ = masked ? encoding().dimmed.data() : encoding().unmasked.data();
  placeRows();
  placeColumns();
}

inline std::uint32_t CrtRenderer::encode(const std::array<std::uint32_t, 3>& light,
                                         int column) const {
  // Even columns pass red and blue whole, odd ones green.
  const bool odd = column & 1;
  const std::uint32_t r = (odd ? encodeDimmed_ : encodeFull_)[clip(light[0])];
  const std::uint32_t g = (odd ? encodeFull_ : encodeDimmed_)[clip(light[1])];
  const std::uint32_t b = (odd ? encodeDimmed_ : encodeFull_)[clip(light[2])];
  return packPixel(order_, r, g, b);
}

int CrtRenderer::firstSource(int column) const {
  return spans_[spanOfColumn_[static_cast<std::size_t>(column)]].source;
}

int CrtRenderer::endSource(int column) const {
  const Span& span = spans_[spanOfColumn_[static_cast<std::size_t>(column)]];
  return span.source + (span.next ? 2 : 1);
}

std::uint32_t CrtRenderer::blend(const Phase& phase, int pairLeft, int pairRight,
                                 std::uint32_t next, int column) const {
  const auto light = [&](int pair, std::size_t ch) {
    return phase.fromAbove[static_cast<std::size_t>(pair >> 4)][ch] +
           phase.fromBelow[static_cast<std::size_t>(pair & 15)][ch];
  };
  const std::uint32_t keep = 256 - next;
  std::array<std::uint32_t, 3> blended;
  for (std::size_t ch = 0; ch < 3; ++ch) {
    blended[ch] = (light(pairLeft, ch) * keep + light(pairRight, ch) * next + 128) >> 8;
  }
  return encode(blended, column);
}

void CrtRenderer::renderRow(const Picture& picture, const Row& row, int firstColumn, int endColumn,
                            std::uint32_t* out) {
  const Phase& phase = phases_[static_cast<std::size_t>(row.phase)];
  const std::uint8_t* above = picture.row(row.above);
  const std::uint8_t* below = picture.row(row.below);
  const auto pairAt = [&](int x) { return (above[x] & 15) << 4 | (below[x] & 15); };
  // Edges between the same two colours recur along a row (text, outlines): their blends are
  // kept, by colours, weight and mask column, in a small table of their own.
  constexpr std::size_t cached = 64;
  std::array<std::uint32_t, cached> keys{};
  std::array<std::uint32_t, cached> blends;
  for (std::size_t s = spanOfColumn_[static_cast<std::size_t>(firstColumn)];
       s < spans_.size() && spans_[s].first < endColumn; ++s) {
    const Span& span = spans_[s];
    const int from = std::max(span.first, firstColumn);
    const int to = std::min(span.first + span.count, endColumn);
    const int pair = pairAt(span.source);
    if (span.next == 0) {
      const std::uint32_t even = phase.pixels[0][static_cast<std::size_t>(pair)];
      const std::uint32_t odd = phase.pixels[1][static_cast<std::size_t>(pair)];
      for (int x = from; x < to; ++x) out[x] = x & 1 ? odd : even;
      continue;
    }
    const int nextPair = pairAt(span.source + 1);
    if (nextPair == pair) {
      out[from] = phase.pixels[static_cast<std::size_t>(from & 1)][static_cast<std::size_t>(pair)];
      continue;
    }
    const auto key = static_cast<std::uint32_t>(pair << 18 | nextPair << 10) | span.next << 1 |
                     static_cast<std::uint32_t>(from & 1);
    const std::size_t slot = (key * 2654435761u) >> 26;
    if (keys[slot] != key + 1) {
      keys[slot] = key + 1;
      blends[slot] = blend(phase, pair, nextPair, span.next, from);
    }
    out[from] = blends[slot];
  }
}

bool CrtRenderer::sameLines(const Picture& picture, const Row& a, const Row& b, int first,
                            int end) const {
  const auto count = static_cast<std::size_t>(end - first);
  return std::equal(picture.row(a.above) + first, picture.row(a.above) + first + count,
                    picture.row(b.above) + first) &&
         std::equal(picture.row(a.below) + first, picture.row(a.below) + first + count,
                    picture.row(b.below) + first);
}

void CrtRenderer::render(const Picture& picture, std::uint32_t* out, std::size_t pitch) {
  render(picture, Rect{0, 0, Picture::width, Picture::height}, out, pitch);
}

Rect CrtRenderer::render(const Picture& picture, Rect changed, std::uint32_t* out,
                         std::size_t pitch) {
  if (changed.empty() || size_.width <= 0 || size_.height <= 0) return {};
  const int top = changed.y, bottom = changed.y + changed.height;
  const int left = changed.x, right = changed.x + changed.width;
  // Rows and columns run in order, so those that read a changed line or column are one range.
  int firstRow = 0;
  while (firstRow < size_.height && rows_[static_cast<std::size_t>(firstRow)].below < top) {
    ++firstRow;
  }
  int endRow = firstRow;
  while (endRow < size_.height && rows_[static_cast<std::size_t>(endRow)].above < bottom) ++endRow;
  int firstColumn = 0;
  while (firstColumn < size_.width && endSource(firstColumn) <= left) ++firstColumn;
  int endColumn = firstColumn;
  while (endColumn < size_.width && firstSource(endColumn) < right) ++endColumn;
  if (firstRow >= endRow || firstColumn >= endColumn) return {};
  // A row of the same phase as one drawn before, between lines that show the same, is the same.
  const int first = firstSource(firstColumn), end = endSource(endColumn - 1);
  std::vector<int> drawnOfPhase(phases_.size(), -1);
  const auto width = static_cast<std::size_t>(endColumn - firstColumn);
  for (int y = firstRow; y < endRow; ++y) {
    const Row& row = rows_[static_cast<std::size_t>(y)];
    int& drawn = drawnOfPhase[static_cast<std::size_t>(row.phase)];
    std::uint32_t* line = out + static_cast<std::size_t>(y) * pitch;
    if (drawn >= 0 && sameLines(picture, row, rows_[static_cast<std::size_t>(drawn)], first, end)) {
      std::copy_n(out + static_cast<std::size_t>(drawn) * pitch + firstColumn, width,
                  line + firstColumn);
    } else {
      renderRow(picture, row, firstColumn, endColumn, line);
    }
    drawn = y;
  }
  return Rect{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
}

}  // namespace vemu
