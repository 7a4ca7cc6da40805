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
// mask's dimmed channel.
struct Encoding {
  static constexpr std::size_t size = 2 * CrtRenderer::linearOne;
  std::array<std::uint8_t, size> full{};
  std::array<std::uint8_t, size> dimmed{};

  Encoding() {
    std::size_t i = 0;
    for (int level = 0; level < 256; ++level) {
      const double upper = level == 255 ? 2.0 : steadyPow((level + 0.5) / 255.0, gammaOut);
      const double limit = upper * CrtRenderer::linearOne;
      for (; i < size && double(i) < limit; ++i) full[i] = static_cast<std::uint8_t>(level);
    }
    const auto dim = static_cast<std::uint32_t>(std::lround(maskDim * 65536));
    for (std::size_t j = 0; j < size; ++j) dimmed[j] = full[(j * dim) >> 16];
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

CrtRenderer::CrtRenderer(ChannelOrder order) : order_(order) {
  encoding();
  paletteLight();
}

CrtRenderer::Row CrtRenderer::rowAt(int y) const {
  // The row's centre in picture lines, whose centres are at whole numbers: exactly, as the
  // fraction (2y + 1) * 200 / 2H - 1/2.
  const long long numerator = (2LL * y + 1) * Picture::height - size_.height;
  const long long denominator = 2LL * size_.height;
  Row row;
  row.above = floorDiv(numerator, denominator);
  row.below = row.above + 1;
  const double below = double(numerator - row.above * denominator) / double(denominator);
  const auto exists = [](int line) { return line >= 0 && line < Picture::height; };
  contribute(below, exists(row.above), row.fromAbove);
  contribute(1 - below, exists(row.below), row.fromBelow);
  row.above = std::clamp(row.above, 0, Picture::height - 1);
  row.below = std::clamp(row.below, 0, Picture::height - 1);
  return row;
}

void CrtRenderer::resize(Size output) {
  if (output == size_) return;
  size_ = output;
  rows_.clear();
  for (int y = 0; y < output.height; ++y) rows_.push_back(rowAt(y));
  columns_.clear();
  for (int x = 0; x < output.width; ++x) {
    const long long numerator = (2LL * x + 1) * Picture::width - output.width;
    const long long denominator = 2LL * output.width;
    const int left = floorDiv(numerator, denominator);
    const double past = double(numerator - left * denominator) / double(denominator);
    const double next = std::clamp((past - 0.5) / horizontalSoftness + 0.5, 0.0, 1.0);
    columns_.push_back(Column{std::clamp(left, 0, Picture::width - 1),
                              left < 0 || left >= Picture::width - 1
                                  ? 0u
                                  : static_cast<std::uint32_t>(std::lround(next * 256))});
  }
}

std::uint32_t CrtRenderer::encode(const std::array<std::uint32_t, 3>& light, int column) const {
  const Encoding& e = encoding();
  // Even columns pass red and blue whole, odd ones green.
  const bool odd = column & 1;
  const std::uint32_t r = (odd ? e.dimmed : e.full)[clip(light[0])];
  const std::uint32_t g = (odd ? e.full : e.dimmed)[clip(light[1])];
  const std::uint32_t b = (odd ? e.dimmed : e.full)[clip(light[2])];
  return packPixel(order_, r, g, b);
}

void CrtRenderer::renderRow(const Picture& picture, const Row& row, int firstColumn, int endColumn,
                            std::uint32_t* out) {
  const int first = columns_[static_cast<std::size_t>(firstColumn)].left;
  const int end =
      std::min(columns_[static_cast<std::size_t>(endColumn - 1)].left + 2, Picture::width);
  const std::uint8_t* above = picture.row(row.above);
  const std::uint8_t* below = picture.row(row.below);
  for (int x = first; x < end; ++x) {
    const auto& a = row.fromAbove[above[x] & 15u];
    const auto& b = row.fromBelow[below[x] & 15u];
    auto& light = light_[static_cast<std::size_t>(x)];
    light = {a[0] + b[0], a[1] + b[1], a[2] + b[2]};
    solid_[0][static_cast<std::size_t>(x)] = encode(light, 0);
    solid_[1][static_cast<std::size_t>(x)] = encode(light, 1);
  }
  for (int x = firstColumn; x < endColumn; ++x) {
    const Column& column = columns_[static_cast<std::size_t>(x)];
    const auto left = static_cast<std::size_t>(column.left);
    if (column.next == 0 || light_[left] == light_[left + 1]) {
      out[x] = solid_[static_cast<std::size_t>(x & 1)][left];
      continue;
    }
    const std::uint32_t keep = 256 - column.next;
    std::array<std::uint32_t, 3> blended;
    for (std::size_t ch = 0; ch < 3; ++ch) {
      blended[ch] = (light_[left][ch] * keep + light_[left + 1][ch] * column.next + 128) >> 8;
    }
    out[x] = encode(blended, x);
  }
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
  while (firstColumn < size_.width &&
         columns_[static_cast<std::size_t>(firstColumn)].left +
                 (columns_[static_cast<std::size_t>(firstColumn)].next ? 1 : 0) <
             left) {
    ++firstColumn;
  }
  int endColumn = firstColumn;
  while (endColumn < size_.width && columns_[static_cast<std::size_t>(endColumn)].left < right) {
    ++endColumn;
  }
  if (firstRow >= endRow || firstColumn >= endColumn) return {};
  for (int y = firstRow; y < endRow; ++y) {
    renderRow(picture, rows_[static_cast<std::size_t>(y)], firstColumn, endColumn,
              out + static_cast<std::size_t>(y) * pitch);
  }
  return Rect{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
}

}  // namespace vemu
