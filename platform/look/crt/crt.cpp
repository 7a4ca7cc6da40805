#include "platform/look/crt/crt.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#include "platform/look/crt/parameters.h"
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

// The levels every channel of the palette takes, darkest first.
constexpr std::array<std::uint8_t, 4> channelLevels{0, 85, 170, 255};

constexpr std::uint32_t levelOf(std::uint8_t value) {
  std::uint32_t level = 0;
  while (level < channelLevels.size() && channelLevels[level] != value) ++level;
  return level;
}

constexpr bool paletteTakesChannelLevels() {
  for (const Rgb rgb : standardPalette) {
    for (const std::uint8_t value : {rgb.r, rgb.g, rgb.b}) {
      if (levelOf(value) == channelLevels.size()) return false;
    }
  }
  return true;
}
static_assert(paletteTakesChannelLevels());

// Per colour pair (above * 16 + below), the level pair of each channel, red in the lowest byte.
using PairLevels = std::array<std::uint32_t, 256>;
const PairLevels& pairLevels() {
  static const PairLevels table = [] {
    PairLevels levels{};
    for (std::size_t pair = 0; pair < levels.size(); ++pair) {
      const Rgb above = standardPalette[pair >> 4], below = standardPalette[pair & 15];
      levels[pair] = (levelOf(above.r) * 4 + levelOf(below.r)) |
                     (levelOf(above.g) * 4 + levelOf(below.g)) << 8 |
                     (levelOf(above.b) * 4 + levelOf(below.b)) << 16;
    }
    return levels;
  }();
  return table;
}

// The light of each channel level, 0 to 1.
using LevelLight = std::array<double, channelLevels.size()>;
const LevelLight& levelLight() {
  static const LevelLight light = [] {
    LevelLight table{};
    for (std::size_t l = 0; l < table.size(); ++l) {
      table[l] = steadyPow(channelLevels[l] / 255.0, gammaIn);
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

// What a line gives a row at `distance`, per channel level; nothing where there is no line.
std::array<std::uint32_t, channelLevels.size()> contribute(double distance, bool exists) {
  std::array<std::uint32_t, channelLevels.size()> out{};
  for (std::size_t l = 0; l < out.size(); ++l) {
    const double light = levelLight()[l];
    const double value =
        exists ? colourBoost * beam(distance, light) * light * CrtRenderer::linearOne : 0;
    out[l] = static_cast<std::uint32_t>(std::lround(value));
  }
  return out;
}

int floorDiv(long long a, long long b) {
  const long long q = a / b;
  return static_cast<int>(q * b > a ? q - 1 : q);
}

std::uint32_t clip(std::uint32_t light) {
  return std::min<std::uint32_t>(light, Encoding::size - 1);
}

// Each blend table holds the whole and the dimmed levels for every two level pairs, one table
// per phase and weight. Past this many (4 MB, a few milliseconds to make) blends are worked out
// as they are drawn instead, at about twice the cost: sizes with whole rows per line need a few
// thousand at most, and only odd sizes, whose rows all have phases of their own, more.
constexpr std::size_t blendTableSize = 2 * 256;

// What one render has seen, by a 64-bit key: a small open-addressed table of places.
class Seen {
 public:
  explicit Seen(std::size_t count) : keys_(std::bit_ceil(2 * count)), places_(keys_.size(), -1) {}
  // The place kept for `key`, -1 if none yet; the caller sets it.
  int& operator[](std::uint64_t key) {
    const std::size_t mask = keys_.size() - 1;
    std::size_t slot = static_cast<std::size_t>((key * 0x9E3779B97F4A7C15u) >> 40) & mask;
    while (places_[slot] >= 0 && keys_[slot] != key) slot = (slot + 1) & mask;
    keys_[slot] = key;
    return places_[slot];
  }

 private:
  std::vector<std::uint64_t> keys_;
  std::vector<int> places_;
};

std::uint64_t hashBytes(const std::uint8_t* bytes, std::size_t count) {
  constexpr std::uint64_t prime = 0x100000001B3u;
  std::uint64_t hash = 0xCBF29CE484222325u;
  std::size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, bytes + i, sizeof word);
    hash = (hash ^ word) * prime;
  }
  for (; i < count; ++i) hash = (hash ^ bytes[i]) * prime;
  return hash;
}
constexpr std::size_t maxBlendTables = 8192;

}  // namespace

bool crtFits(Size output) {
  return output.height >= look::minCrtRowsPerLine * Picture::height;
}

// The tallest 4:3 rectangle in `area` whose height is a whole number of picture lines. Its
// width is height * 4 / 3 rounded down; going through pictureRect instead, which rounds down
// twice, would lose a whole line's rows in a window such as 1066 x 800.
Rect crtPlace(Size area) {
  const int tallest = std::min(area.height, (3 * area.width + 2) / 4);
  const int height = std::max(tallest, 0) / Picture::height * Picture::height;
  const int width = height * 4 / 3;
  return Rect{(area.width - width) / 2, (area.height - height) / 2, width, height};
}

CrtRenderer::CrtRenderer(ChannelOrder order)
    : order_(order), encodeFull_(encoding().full.data()), encodeDimmed_(encoding().dimmed.data()) {
  levelLight();
  pairLevels();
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
      const auto fromAbove = contribute(below, exists(row.above));
      const auto fromBelow = contribute(1 - below, exists(row.below));
      for (std::size_t levels = 0; levels < phase.light.size(); ++levels) {
        phase.light[levels] = fromAbove[levels / 4] + fromBelow[levels % 4];
      }
      for (std::size_t pair = 0; pair < 256; ++pair) {
        const std::uint32_t levels = pairLevels()[pair];
        const std::array<std::uint32_t, 3> light{phase.light[levels & 15],
                                                 phase.light[levels >> 8 & 15],
                                                 phase.light[levels >> 16 & 15]};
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
  solidOfColumn_.clear();
  blends_.clear();
  blendFrom_.clear();
  weights_.clear();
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
    solidOfColumn_.push_back(static_cast<std::uint16_t>(2 * source + (x & 1)));
    blendFrom_.push_back(blends_.size());
    if (next) blends_.push_back(Blend{x, source, next, weightIndex(next) * blendTableSize});
  }
  blendFrom_.push_back(blends_.size());
}

std::size_t CrtRenderer::weightIndex(std::uint32_t next) {
  const auto known = std::find(weights_.begin(), weights_.end(), next);
  if (known != weights_.end()) return static_cast<std::size_t>(known - weights_.begin());
  weights_.push_back(next);
  return weights_.size() - 1;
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
  placeBlends();
}

void CrtRenderer::placeBlends() {
  blendLevels_.clear();
  const std::size_t tables = phases_.size() * weights_.size();
  if (tables > maxBlendTables) return;
  blendLevels_.resize(tables * blendTableSize);
  std::uint8_t* level = blendLevels_.data();
  for (const Phase& phase : phases_) {
    for (const std::uint32_t next : weights_) {
      for (const bool dimmed : {false, true}) {
        for (std::uint32_t levels = 0; levels < 256; ++levels) {
          *level++ = blendLevel(phase, levels, next, dimmed);
        }
      }
    }
  }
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
  return solidOfColumn_[static_cast<std::size_t>(column)] / 2;
}

int CrtRenderer::endSource(int column) const {
  const std::size_t b = blendFrom_[static_cast<std::size_t>(column)];
  const bool blended = b < blends_.size() && blends_[b].column == column;
  return firstSource(column) + (blended ? 2 : 1);
}

std::uint8_t CrtRenderer::blendLevel(const Phase& phase, std::uint32_t levels, std::uint32_t next,
                                     bool dimmed) const {
  const std::uint32_t left = phase.light[levels & 15], right = phase.light[levels >> 4];
  const std::uint32_t light = (left * (256 - next) + right * next + 128) >> 8;
  return (dimmed ? encodeDimmed_ : encodeFull_)[clip(light)];
}

inline std::uint32_t CrtRenderer::blend(const Phase& phase, const Blend& blend,
                                        const std::uint8_t* tables, std::uint32_t levels,
                                        ChannelOrder order) const {
  // As in encode: even columns pass red and blue whole, odd ones green.
  const auto odd = static_cast<std::size_t>(blend.column & 1);
  const std::uint32_t r = levels & 0xFF, g = levels >> 8 & 0xFF, b = levels >> 16 & 0xFF;
  if (!tables) {
    return packPixel(order, blendLevel(phase, r, blend.next, odd),
                     blendLevel(phase, g, blend.next, !odd), blendLevel(phase, b, blend.next, odd));
  }
  const std::uint8_t* redBlue = tables + blend.table + odd * 256;
  const std::uint8_t* green = tables + blend.table + (odd ^ 1) * 256;
  return packPixel(order, redBlue[r], green[g], redBlue[b]);
}

void CrtRenderer::readLines(const Picture& picture, const Row& row, int first, int end) {
  const std::uint8_t* above = picture.row(row.above);
  const std::uint8_t* below = picture.row(row.below);
  for (auto x = static_cast<std::size_t>(first); x < static_cast<std::size_t>(end); ++x) {
    const auto pair = static_cast<std::uint8_t>((above[x] & 15) << 4 | (below[x] & 15));
    pairs_[x] = pair;
    levels_[x] = pairLevels()[pair];
  }
}

void CrtRenderer::renderRow(const Row& row, int firstColumn, int endColumn, int first, int end,
                            std::uint32_t* out) {
  const auto phaseIndex = static_cast<std::size_t>(row.phase);
  const Phase& phase = phases_[phaseIndex];
  for (auto x = static_cast<std::size_t>(first); x < static_cast<std::size_t>(end); ++x) {
    solid_[2 * x] = phase.pixels[0][pairs_[x]];
    solid_[2 * x + 1] = phase.pixels[1][pairs_[x]];
  }
  // Every column as if it showed one picture column; blendRows draws the blended ones over
  // them. Kept apart from the members, which the stores to `out` might otherwise change.
  const std::uint32_t* solid = solid_.data();
  const std::uint16_t* solidOfColumn = solidOfColumn_.data();
  for (auto x = static_cast<std::size_t>(firstColumn); x < static_cast<std::size_t>(endColumn);
       ++x) {
    out[x] = solid[solidOfColumn[x]];
  }
  const std::uint8_t* tables =
      blendLevels_.empty() ? nullptr
                           : blendLevels_.data() + phaseIndex * weights_.size() * blendTableSize;
  unblended_.push_back(Unblended{&phase, tables, out});
}

void CrtRenderer::blendRows(int firstColumn, int endColumn) {
  if (unblended_.empty()) return;
  // The rows between the same two lines blend the same columns of the same colours: each
  // blend is found once for all of them.
  const ChannelOrder order = order_;
  const std::uint32_t* levels = levels_.data();
  const Unblended* const rows = unblended_.data();
  const Unblended* const rowsEnd = rows + unblended_.size();
  const Blend* const blendsEnd = blends_.data() + blends_.size();
  for (const Blend* b = blends_.data() + blendFrom_[static_cast<std::size_t>(firstColumn)];
       b < blendsEnd && b->column < endColumn; ++b) {
    const auto source = static_cast<std::size_t>(b->source);
    const std::uint32_t pair = levels[source] | levels[source + 1] << 4;
    for (const Unblended* row = rows; row < rowsEnd; ++row) {
      row->out[b->column] = blend(*row->phase, *b, row->tables, pair, order);
    }
  }
  unblended_.clear();
}

std::array<std::uint8_t, Picture::height> CrtRenderer::sameLines(const Picture& picture,
                                                                 int firstLine, int endLine,
                                                                 int first, int end) const {
  static_assert(Picture::height <= 256);
  std::array<std::uint8_t, Picture::height> sameAs{};
  const auto count = static_cast<std::size_t>(end - first);
  Seen seen(static_cast<std::size_t>(endLine - firstLine));
  for (int y = firstLine; y < endLine; ++y) {
    const std::uint8_t* line = picture.row(y) + first;
    int& earlier = seen[hashBytes(line, count)];
    if (earlier < 0) earlier = y;
    const bool same = std::equal(line, line + count, picture.row(earlier) + first);
    sameAs[static_cast<std::size_t>(y)] = static_cast<std::uint8_t>(same ? earlier : y);
  }
  return sameAs;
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
  // A row of the same phase as one drawn before, between lines that show the same, is the same:
  // text and patterns repeat their lines, and areas have lines alike.
  const int first = firstSource(firstColumn), end = endSource(endColumn - 1);
  const auto sameAs = sameLines(picture, rows_[static_cast<std::size_t>(firstRow)].above,
                                rows_[static_cast<std::size_t>(endRow - 1)].below + 1, first, end);
  Seen drawnRows(static_cast<std::size_t>(endRow - firstRow));
  const auto width = static_cast<std::size_t>(endColumn - firstColumn);
  // The rows between the same two lines read them once.
  const Row* read = nullptr;
  for (int y = firstRow; y < endRow; ++y) {
    const Row& row = rows_[static_cast<std::size_t>(y)];
    const std::uint64_t lines = sameAs[static_cast<std::size_t>(row.above)] << 8 |
                                sameAs[static_cast<std::size_t>(row.below)];
    int& drawn = drawnRows[static_cast<std::uint64_t>(row.phase) << 16 | lines];
    std::uint32_t* line = out + static_cast<std::size_t>(y) * pitch;
    const bool newLines = !read || read->above != row.above || read->below != row.below;
    // Rows leaving the lines read may copy those drawn between them: these are finished first.
    if (newLines) blendRows(firstColumn, endColumn);
    if (drawn >= 0) {
      std::copy_n(out + static_cast<std::size_t>(drawn) * pitch + firstColumn, width,
                  line + firstColumn);
    } else {
      if (newLines) {
        readLines(picture, row, first, end);
        read = &row;
      }
      renderRow(row, firstColumn, endColumn, first, end, line);
    }
    drawn = y;
  }
  blendRows(firstColumn, endColumn);
  return Rect{firstColumn, firstRow, endColumn - firstColumn, endRow - firstRow};
}

}  // namespace vemu
