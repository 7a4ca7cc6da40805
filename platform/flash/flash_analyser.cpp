/*
 * Judges a sequence of pictures for flashes of brightness and of red, and for standing stripes.
 * Each picture becomes a luminance and a red level per pixel; follow() compares them with the
 * pixel's run so far and notes in events_ the changes large enough to count. countPixelChanges()
 * and findFieldChanges() read those events, by pixel and by field, before add() clears them, while
 * findStripes() works on the luminances themselves. report() halves the gathered changes into
 * flashes and alters no state. Pictures have to come in order of time, since old changes are
 * dropped from the front of a queue.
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

// The two luminance limits serve both a change in time (follow) and a turn along a line
// (markStripes). redChange is on the scale of lightOf, where full red is 320.
constexpr float luminanceChange = 0.1f;
constexpr float darkerBelow = 0.8f;
constexpr float redChange = 20;
constexpr double saturatedRed = 0.8;

std::array<Light, 16> lightsOfColours() {
  std::array<Light, 16> m{};
  for (std::size_t i = 0; i < m.size(); ++i) {
    m[i] = lightOf(linearChannel(standardPalette[i].r), linearChannel(standardPalette[i].g),
                   linearChannel(standardPalette[i].b));
  }
  return m;
}

// The last origin is added apart so that the far edge is covered whatever the step: size 20 and
// field 10 give 0, 4, 8 and 10. The strict comparison keeps it from appearing twice. A field
// larger than the size would give a negative origin.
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

// Marks the pixels of one line (`count` luminances `stride` apart) that lie in stripes: turns of
// the luminance at least 0.1 from the turn before, in runs where each bar is at most twice as
// wide as the one before it and no more than half as wide, and the darker side below 0.8.
void markStripes(const float* luminance, std::size_t stride, int count, std::uint8_t* marks) {
  const auto at = [&](int i) { return luminance[std::size_t(i) * stride]; };
  std::vector<int> turns;
  int direction = 0, low = 0, high = 0, extreme = 0;
  for (int i = 1; i < count; ++i) {
    const float v = at(i);
    // Until the line has moved by 0.1 its direction is unknown, so both extremes are kept; the
    // earlier one becomes the first turn.
    if (direction == 0) {
      if (v < at(low)) low = i;
      if (v > at(high)) high = i;
      if (at(high) - at(low) >= luminanceChange) {
        direction = high > low ? 1 : -1;
        turns.push_back(direction > 0 ? low : high);
        extreme = direction > 0 ? high : low;
      }
    } else if (direction * (v - at(extreme)) > 0) {
      // Only a strictly further level moves the extreme, so the turn of a flat bar is its first
      // pixel: levels 0 0 1 1 0 0 turn at 0, 2 and 4, which makes bars 2 wide.
      extreme = i;
    } else if (direction * (at(extreme) - v) >= luminanceChange) {
      turns.push_back(extreme);
      direction = -direction;
      extreme = i;
    }
  }
  if (direction != 0) turns.push_back(extreme);
  const auto mark = [&](std::size_t first, std::size_t last) {  // bars first to last - 1
    if (last - first < 2 * patternPairs) return;
    for (int i = turns[first]; i < turns[last]; ++i) marks[std::size_t(i) * stride] = 1;
  };
  std::size_t first = 0;
  for (std::size_t bar = 0; bar + 1 < turns.size(); ++bar) {
    const int barWidth = turns[bar + 1] - turns[bar];
    const bool dark = std::min(at(turns[bar]), at(turns[bar + 1])) < darkerBelow;
    // The first bar of a run has none to be compared with and is measured against itself.
    const int before = bar > first ? turns[bar] - turns[bar - 1] : barWidth;
    if (!dark || barWidth > 2 * before || 2 * barWidth < before) {
      mark(first, bar);
      // A dark bar that only breaks the width rule may begin the next run: after widths 4 and 4, a
      // 9 ends the run and starts another. A bar that is too bright belongs to neither.
      first = dark ? bar : bar + 1;
    }
  }
  if (!turns.empty()) mark(first, turns.size() - 1);
}

}  // namespace

// Undoes the sRGB transfer curve, giving 0 to 1. Channels up to 10 fall on its straight part (10 /
// 255 is about 0.0392).
double linearChannel(std::uint8_t channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Takes linear channels, not palette bytes. With r 0.5, g 0.1 and b 0 the red level is 0.4 * 320 =
// 128, and 0.5 / 0.6 is over 0.8, so it is saturated. Black is tested first to avoid dividing 0 by
// 0.
Light lightOf(double r, double g, double b) {
  return {static_cast<float>(0.2126 * r + 0.7152 * g + 0.0722 * b),
          static_cast<float>(std::max(0.0, (r - g - b) * 320)),
          r + g + b > 0 && r / (r + g + b) >= saturatedRed};
}

FlashAnalyser::FlashAnalyser() {
  // One list of changes per field, numbered row by row as findFieldChanges() walks them.
  const std::size_t fields = fieldColumns().size() * fieldRows().size();
  for (int k = 0; k < kinds; ++k) {
    runs_[k].resize(std::size_t{width} * height);
    events_[k].resize(std::size_t{width} * height);
    fieldChanges_[k].resize(fields);
  }
  pixelChanges_.resize(std::size_t{width} * height);
  striped_.resize(std::size_t{width} * height);
}

void FlashAnalyser::add(const Picture& picture, std::int64_t time) {
  static const std::array<Light, 16> lights = lightsOfColours();
  std::vector<Light> cells(picture.pixels.size());
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = lights[picture.pixels[i] & 15u];
  add(cells, time);
}

void FlashAnalyser::add(std::span<const Light> lights, std::int64_t time) {
  for (std::size_t i = 0; i < lights.size(); ++i) {
    follow(general, i, lights[i].luminance, false);
    follow(red, i, lights[i].red, lights[i].saturatedRed);
  }
  // Cleared only after every pixel has its starting level; the first picture yields no events.
  first_ = false;
  countPixelChanges(time);
  findStripes(lights, time);
  for (const Kind kind : {general, red}) {
    if (!anyEvent_[kind]) continue;
    findFieldChanges(kind, time);
    std::fill(events_[kind].begin(), events_[kind].end(), 0);
    anyEvent_[kind] = false;
  }
}

void FlashAnalyser::countPixelChanges(std::int64_t time) {
  constexpr int limit = 2 * allowedFlashes;  // changes of three flashes
  // A change exactly one second old is already out of the window.
  while (!recentChanges_.empty() && recentChanges_.front().time <= time - second) {
    // The count of pixels over the limit moves only when a pixel crosses it, here on falling from
    // limit + 1 to limit, so it needs no rescan.
    if (pixelChanges_[recentChanges_.front().pixel]-- == limit + 1) --pixelsOverLimit_;
    recentChanges_.pop_front();
  }
  const auto s = static_cast<std::size_t>(time / second);
  if (pixelSeconds_.size() <= s) pixelSeconds_.resize(s + 1);
  PixelSecond& counted = pixelSeconds_[s];
  if (anyEvent_[general] || anyEvent_[red]) {
    for (std::size_t i = 0; i < pixelChanges_.size(); ++i) {
      // A pixel that changes in both luminance and red in one picture counts once.
      if (events_[general][i] == 0 && events_[red][i] == 0) continue;
      recentChanges_.push_back({time, static_cast<std::uint32_t>(i)});
      if (++pixelChanges_[i] == limit + 1) ++pixelsOverLimit_;
      counted.mostChanges = std::max(counted.mostChanges, pixelChanges_[i]);
    }
  }
  // Done even without new events, because pixels may still be over the limit when a new second
  // begins.
  counted.mostOverLimit = std::max(counted.mostOverLimit, pixelsOverLimit_);
}

void FlashAnalyser::follow(Kind kind, std::size_t pixel, float level, bool redState) {
  Run& run = runs_[kind][pixel];
  if (first_) {
    run.start = run.level = level;
    run.startRed = run.nowRed = redState;
    return;
  }
  if (level == run.level) return;
  const std::int8_t direction = level > run.level ? 1 : -1;
  // A reversal starts a new run at the level where the old one ended. An unchanged level has
  // returned above, so a pause does not split a slow change.
  if (direction != run.direction) {
    run.start = run.level;
    run.startRed = run.nowRed;
    run.direction = direction;
    run.counted = false;
  }
  run.level = level;
  run.nowRed = redState;
  // A run counts once, when its whole amplitude suffices: 0.50, 0.56, 0.62 counts at 0.62, and
  // going on to 0.70 adds nothing. Falling to 0.55 then counts as a change from 0.70.
  if (run.counted) return;
  const float amplitude = std::fabs(level - run.start);
  const bool counts = kind == general
                          ? amplitude >= luminanceChange && std::min(level, run.start) < darkerBelow
                          : amplitude > redChange && (run.startRed || run.nowRed);
  if (!counts) return;
  run.counted = true;
  events_[kind][pixel] = direction;
  anyEvent_[kind] = true;
}

void FlashAnalyser::findStripes(std::span<const Light> lights, std::int64_t time) {
  std::vector<float> luminance(lights.size());
  for (std::size_t i = 0; i < lights.size(); ++i) luminance[i] = lights[i].luminance;
  std::fill(striped_.begin(), striped_.end(), 0);
  for (int y = 0; y < height; ++y) {
    markStripes(&luminance[std::size_t(y) * width], 1, width, &striped_[std::size_t(y) * width]);
  }
  // Columns add to the marks of the rows, so a pixel in stripes either way counts once in the
  // share.
  for (int x = 0; x < width; ++x)
    markStripes(&luminance[std::size_t(x)], width, height, &striped_[std::size_t(x)]);
  const double share = static_cast<double>(std::count(striped_.begin(), striped_.end(), 1)) /
                       static_cast<double>(striped_.size());
  if (share > 0.25) {
    if (!standing_) standing_ = Pattern{time, time, 0};
    standing_->share = std::max(standing_->share, share);
    return;
  }
  if (!standing_) return;
  // The pattern ends at the first picture without enough stripes, and is kept only if it stood
  // longer than the limit.
  standing_->end = time;
  if (standing_->end - standing_->start > patternNanoseconds) patterns_.push_back(*standing_);
  standing_.reset();
}

void FlashAnalyser::findFieldChanges(Kind kind, std::int64_t time) {
  // Summed areas of the pixels whose change began to count, brighter and darker apart.
  constexpr int stride = width + 1;
  std::vector<int> sums[2];
  for (int d = 0; d < 2; ++d) {
    // The extra row and column of zeros let area() read the corners of fields that touch the top
    // or left edge.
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
    // Four lookups give the count in a field whatever its size; the corner at (x, y) was
    // subtracted twice and is added back.
    return at(x + fieldWidth, y + fieldHeight) - at(x, y + fieldHeight) - at(x + fieldWidth, y) +
           at(x, y);
  };
  std::size_t field = 0;
  for (const int y : fieldRows()) {
    for (const int x : fieldColumns()) {
      const int brighter = area(0, x, y), darker = area(1, x, y);
      const int direction = brighter >= darker ? 1 : -1;
      const int covered = std::max(brighter, darker);
      std::vector<Change>& changes = fieldChanges_[kind][field++];
      if (covered < countedArea) continue;
      // Changes one way in successive pictures are one change.
      if (!changes.empty() && changes.back().direction == direction) {
        // The entry keeps its first time and its largest area. Directions in a list therefore
        // alternate, and two neighbours make one flash.
        changes.back().area = std::max(changes.back().area, covered);
        continue;
      }
      changes.push_back({time, direction, covered});
    }
  }
}

FlashReport FlashAnalyser::report(std::int64_t end) const {
  FlashReport report;
  // Rounded up, so an end at 2.5 s gives three seconds and one at exactly 2 s gives two.
  const int seconds = static_cast<int>((end + second - 1) / second);
  for (int s = 0; s < seconds; ++s) {
    FlashSecond& at = report.seconds.emplace_back();
    at.second = s;
    if (static_cast<std::size_t>(s) >= pixelSeconds_.size()) continue;
    at.mostPixelChanges = pixelSeconds_[std::size_t(s)].mostChanges;
    at.pixelsOverLimit = pixelSeconds_[std::size_t(s)].mostOverLimit / double(width * height);
  }
  report.patterns = patterns_;
  // A pattern still standing has no end yet, so it is reported as lasting until `end`.
  if (standing_ && end - standing_->start > patternNanoseconds) {
    report.patterns.push_back({standing_->start, end, standing_->share});
  }
  for (const Kind kind : {general, red}) {
    int& most = kind == general ? report.mostGeneral : report.mostRed;
    std::int64_t& mostAt = kind == general ? report.mostGeneralAt : report.mostRedAt;
    for (const std::vector<Change>& changes : fieldChanges_[kind]) {
      // Each flash is two opposite changes: the most changes in any one second, halved.
      for (std::size_t first = 0, last = 0; first < changes.size(); ++first) {
        while (last < changes.size() && changes[last].time - changes[first].time < second) ++last;
        // An odd change left over is no flash: five changes within a second are two flashes. On a
        // tie the window found first stays.
        const int flashes = static_cast<int>(last - first) / 2;
        if (flashes > most) {
          most = flashes;
          mostAt = changes[first].time;
        }
      }
      // These are fixed seconds, unlike the sliding window above: changes at 0.9 s and 1.1 s make
      // one flash there, but none in either second here.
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
