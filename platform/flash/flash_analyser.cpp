/*
 * Turns a sequence of 16-colour pictures into counts of general and red flashes. Each picture goes
 * through add(), where follow() updates one run per pixel and measure and marks the pixels whose
 * change has just grown large enough. findFieldChanges() then sums those marks over overlapping
 * fields and extends each field's list of changes. report() only reads these lists. Pictures must
 * be added in order of time, because the windows in report() rely on sorted lists.
 */
#include "platform/flash/flash_analyser.h"

#include <algorithm>
#include <cmath>

#include "screen/palette.h"

namespace vemu::flash {

namespace {

constexpr int width = Picture::width;
constexpr int height = Picture::height;
constexpr std::int64_t second = 1'000'000'000;
// Fields are looked at every few pixels; a flash of a quarter of a field fills most of one of
// them wherever it lies.
constexpr int fieldStep = 4;

constexpr float luminanceChange = 0.1f;
constexpr float darkerBelow = 0.8f;
constexpr float redChange = 20;
constexpr double saturatedRed = 0.8;

// The sRGB channel in linear light, 0 to 1.
double linear(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

struct Measures {
  float luminance;
  float red;  // (R - G - B) x 320, at least 0
  bool saturatedRed;
};

std::array<Measures, 16> measuresOfColours() {
  std::array<Measures, 16> m{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    const double r = linear(standardPalette[i].r), g = linear(standardPalette[i].g),
                 b = linear(standardPalette[i].b);
    m[i].luminance = static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b);
    m[i].red = static_cast<float>(std::max(0.0, (r - g - b) * 320));
    // Black has a sum of 0, so the first test keeps it from dividing by zero.
    m[i].saturatedRed = r + g + b > 0 && r / (r + g + b) >= saturatedRed;
  }
  return m;
}

// Positions fieldStep apart, then one flush with the far edge, which the strict comparison keeps
// from being listed twice. Across, 320 - 107 = 213 gives 0, 4 and so on to 212, then 213: 55
// positions.
std::vector<int> fieldOrigins(int size, int field) {
  std::vector<int> origins;
  for (int at = 0; at + field < size; at += fieldStep) origins.push_back(at);
  origins.push_back(size - field);
  return origins;
}

const std::vector<int>& fieldColumns() {
  static const std::vector<int> xs = fieldOrigins(width, fieldWidth);
  return xs;
}
const std::vector<int>& fieldRows() {
  static const std::vector<int> ys = fieldOrigins(height, fieldHeight);
  return ys;
}

}  // namespace

FlashAnalyser::FlashAnalyser() {
  const std::size_t fields = fieldColumns().size() * fieldRows().size();
  for (int k = 0; k < kinds; ++k) {
    runs_[k].resize(std::size_t{width} * height);
    events_[k].resize(std::size_t{width} * height);
    fieldChanges_[k].resize(fields);
  }
}

void FlashAnalyser::add(const Picture& picture, std::int64_t time) {
  static const std::array<Measures, 16> measures = measuresOfColours();
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    const Measures& m = measures[picture.pixels[i] & 15u];
    follow(general, i, m.luminance, false);
    follow(red, i, m.red, m.saturatedRed);
  }
  // Cleared only after the loop, so that every pixel takes its starting level for both measures
  // from the first picture.
  first_ = false;
  for (const Kind kind : {general, red}) {
    if (!anyEvent_[kind]) continue;
    findFieldChanges(kind, time);
    // follow() writes only where a change begins to count, so marks left here would be counted
    // again with a later picture.
    std::fill(events_[kind].begin(), events_[kind].end(), 0);
    anyEvent_[kind] = false;
  }
}

void FlashAnalyser::follow(Kind kind, std::size_t pixel, float level, bool redState) {
  Run& run = runs_[kind][pixel];
  if (first_) {
    run.start = run.level = level;
    run.startRed = run.nowRed = redState;
    return;
  }
  // A level that holds does not end the run: a rise that pauses and then goes on is still one
  // change.
  if (level == run.level) return;
  const std::int8_t direction = level > run.level ? 1 : -1;
  if (direction != run.direction) {
    // The new run is measured from the turning point, the last level of the run before. Levels of
    // 0.2, 0.26 and 0.32 count at the third, 0.12 above the start.
    run.start = run.level;
    run.startRed = run.nowRed;
    run.direction = direction;
    run.counted = false;
  }
  run.level = level;
  run.nowRed = redState;
  if (run.counted) return;
  const float amplitude = std::fabs(level - run.start);
  // A change from 0.85 to 1.0 is large enough but does not count, as its darker end is not below
  // 0.8.
  const bool counts = kind == general
                          ? amplitude >= luminanceChange && std::min(level, run.start) < darkerBelow
                          : amplitude > redChange && (run.startRed || run.nowRed);
  if (!counts) return;
  run.counted = true;
  events_[kind][pixel] = direction;
  anyEvent_[kind] = true;
}

void FlashAnalyser::findFieldChanges(Kind kind, std::int64_t time) {
  // Summed areas of the pixels whose change began to count, brighter and darker apart.
  constexpr int stride = width + 1;
  // The extra row and column stay 0, so fields touching the top or left edge need no special case.
  std::vector<int> sums[2];
  for (int d = 0; d < 2; ++d) {
    sums[d].assign(std::size_t{stride} * (height + 1), 0);
    const std::int8_t direction = d == 0 ? 1 : -1;
    for (int y = 0; y < height; ++y) {
      int row = 0;
      for (int x = 0; x < width; ++x) {
        row += events_[kind][std::size_t(y * width + x)] == direction;
        sums[d][std::size_t((y + 1) * stride + x + 1)] =
            sums[d][std::size_t(y * stride + x + 1)] + row;
      }
    }
  }
  const auto area = [&](int d, int x, int y) {
    const auto at = [&](int px, int py) { return sums[d][std::size_t(py * stride + px)]; };
    return at(x + fieldWidth, y + fieldHeight) - at(x, y + fieldHeight) - at(x + fieldWidth, y) +
           at(x, y);
  };
  std::size_t field = 0;
  for (const int y : fieldRows()) {
    for (const int x : fieldColumns()) {
      const int brighter = area(0, x, y), darker = area(1, x, y);
      const int direction = brighter >= darker ? 1 : -1;
      const int covered = std::max(brighter, darker);
      // The index moves on before any continue, to stay in step with the rows and columns.
      std::vector<Change>& changes = fieldChanges_[kind][field++];
      if (covered < countedArea) continue;
      // Changes one way in successive pictures are one change.
      if (!changes.empty() && changes.back().direction == direction) {
        // The entry keeps its first time and its largest area. Directions in a list therefore
        // alternate, which lets report() halve the number of changes.
        changes.back().area = std::max(changes.back().area, covered);
        continue;
      }
      changes.push_back({time, direction, covered});
    }
  }
}

FlashReport FlashAnalyser::report(std::int64_t end) const {
  FlashReport report;
  // Rounded up, so a run of 2.5 s has three entries.
  const int seconds = static_cast<int>((end + second - 1) / second);
  for (int s = 0; s < seconds; ++s) report.seconds.push_back({s, 0, 0, 0, 0});
  for (const Kind kind : {general, red}) {
    int& most = kind == general ? report.mostGeneral : report.mostRed;
    std::int64_t& mostAt = kind == general ? report.mostGeneralAt : report.mostRedAt;
    for (const std::vector<Change>& changes : fieldChanges_[kind]) {
      // Each flash is two opposite changes: the most changes in any one second, halved.
      for (std::size_t first = 0, last = 0; first < changes.size(); ++first) {
        while (last < changes.size() && changes[last].time - changes[first].time < second) ++last;
        const int flashes = static_cast<int>(last - first) / 2;
        if (flashes > most) {
          most = flashes;
          mostAt = changes[first].time;
        }
      }
      // These are fixed seconds, unlike the sliding window above: opposite changes at 0.9 s and
      // 1.1 s are one flash there and none here.
      std::vector<int> perSecond(static_cast<std::size_t>(seconds), 0);
      for (const Change& c : changes) {
        const auto s = static_cast<std::size_t>(c.time / second);
        if (s >= perSecond.size()) continue;
        ++perSecond[s];
        int& area = kind == general ? report.seconds[s].generalArea : report.seconds[s].redArea;
        area = std::max(area, c.area);
      }
      for (std::size_t s = 0; s < perSecond.size(); ++s) {
        int& flashes =
            kind == general ? report.seconds[s].generalFlashes : report.seconds[s].redFlashes;
        flashes = std::max(flashes, perSecond[s] / 2);
      }
    }
  }
  return report;
}

}  // namespace vemu::flash
