#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "platform/picture/picture.h"

namespace vemu::flash {

// The picture is taken to fill a 4:3 screen of 1024 x 768 seen from the usual distance, where
// 341 x 256 pixels make a 10-degree visual field: a third of the picture across and down, so
// a field of 107 x 67 of its 320 x 200 pixels. A flash counts only where the pixels making both
// of its changes cover more than a quarter of one such field.
inline constexpr int fieldWidth = 107;
inline constexpr int fieldHeight = 67;
inline constexpr int countedArea = fieldWidth * fieldHeight / 4 + 1;  // more than a quarter
// At most three flashes in any one second.
inline constexpr int allowedFlashes = 3;
// Stripes are a pattern where they stand for more than half a second on more than a quarter of
// the picture, in at least five pairs of light and dark.
inline constexpr std::int64_t patternNanoseconds = 500'000'000;
inline constexpr int patternPairs = 5;

// The light of one picture pixel's area on the screen, in linear-light sRGB.
struct Light {
  float luminance = 0;        // relative luminance, 0 to 1
  float red = 0;              // (R - G - B) x 320 of the linear channels, at least 0
  bool saturatedRed = false;  // R / (R + G + B) at least 0.8
};
// The light of linear channels, each 0 to 1.
Light lightOf(double r, double g, double b);
// An 8-bit sRGB channel in linear light, 0 to 1.
double linearChannel(std::uint8_t channel);

// What one second of the run holds: the general and red flashes of the field where most
// occurred, and the largest area (in picture pixels) that took part in a counted change; and,
// pixel by pixel, the most changes any one pixel made in the second up to any moment of it, and
// the largest share of the picture whose pixels each made more changes than three flashes.
struct FlashSecond {
  int second = 0;
  int generalFlashes = 0;
  int redFlashes = 0;
  int generalArea = 0;
  int redArea = 0;
  int mostPixelChanges = 0;
  double pixelsOverLimit = 0;  // 0 to 1
};

// Stripes standing from `start` to `end` (nanoseconds), at most `share` of the picture.
struct Pattern {
  std::int64_t start = 0;
  std::int64_t end = 0;
  double share = 0;
};

struct FlashReport {
  std::vector<FlashSecond> seconds;
  // The most flashes of each kind in any one-second window, wherever it starts, and where the
  // window of the most starts (nanoseconds).
  int mostGeneral = 0;
  int mostRed = 0;
  std::int64_t mostGeneralAt = 0;
  std::int64_t mostRedAt = 0;
  std::vector<Pattern> patterns;
  bool passes() const { return mostGeneral <= allowedFlashes && mostRed <= allowedFlashes; }
};

// Finds the flashes of WCAG 2.3.1 in the pictures of a run. A general flash is a pair of
// opposite changes of relative luminance of at least 0.1 each, the darker state below 0.8; a
// red flash a pair of opposite changes of more than 20 in (R - G - B) x 320 (linear channels,
// negatives as 0) where one state is a saturated red, R / (R + G + B) at least 0.8. A change is
// followed pixel by pixel over as many pictures as it keeps its direction, so a fade over several
// refreshes is one change. Stripes are found along rows and columns: at least five pairs of
// light and dark bars of about one width, each edge a change of luminance of at least 0.1 with
// the darker side below 0.8.
class FlashAnalyser {
 public:
  FlashAnalyser();
  // The picture shown from `time` on, in nanoseconds since the start, as its colours show
  // sharp; or the light of each of its pixels (Picture::width * Picture::height, row by row).
  void add(const Picture& picture, std::int64_t time);
  void add(std::span<const Light> lights, std::int64_t time);
  // The report over the run, which ended at `end`.
  FlashReport report(std::int64_t end) const;

 private:
  enum Kind { general, red, kinds };
  // One pixel's change under way, for one measure.
  struct Run {
    float start = 0;  // the level where the change began
    float level = 0;  // where it is now
    std::int8_t direction = 0;
    bool startRed = false;  // whether the state it began in is a saturated red
    bool nowRed = false;
    bool counted = false;  // it has become a change that counts
  };
  // A counted change of a whole field: its time, direction and the pixels that made it.
  struct Change {
    std::int64_t time;
    int direction;
    int area;
  };
  // A pixel's counted change, kept while it is within the last second.
  struct PixelChange {
    std::int64_t time;
    std::uint32_t pixel;
  };
  // The most a second saw of single pixels' changes.
  struct PixelSecond {
    int mostChanges = 0;
    int mostOverLimit = 0;
  };

  void follow(Kind kind, std::size_t pixel, float level, bool redState);
  void findFieldChanges(Kind kind, std::int64_t time);
  void countPixelChanges(std::int64_t time);
  void findStripes(std::span<const Light> lights, std::int64_t time);

  bool first_ = true;
  std::array<bool, kinds> anyEvent_{};
  std::array<std::vector<Run>, kinds> runs_;
  // Pixels whose change began to count in this picture, +1 brighter, -1 darker, 0 none.
  std::array<std::vector<std::int8_t>, kinds> events_;
  // Per field position: its counted changes, in order.
  std::array<std::vector<std::vector<Change>>, kinds> fieldChanges_;

  // Every pixel's general and red changes in the last second, and how many each pixel made.
  std::deque<PixelChange> recentChanges_;
  std::vector<int> pixelChanges_;
  int pixelsOverLimit_ = 0;
  std::vector<PixelSecond> pixelSeconds_;

  // Stripes: the pattern standing now, if any, and those that stood long enough.
  std::vector<std::uint8_t> striped_;
  std::optional<Pattern> standing_;
  std::vector<Pattern> patterns_;
};

}  // namespace vemu::flash
