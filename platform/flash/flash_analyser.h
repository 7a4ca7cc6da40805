#pragma once

#include <array>
#include <cstdint>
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

// What one second of the run holds: the general and red flashes of the field where most
// occurred, and the largest area (in picture pixels) that took part in a counted change.
struct FlashSecond {
  int second = 0;
  int generalFlashes = 0;
  int redFlashes = 0;
  int generalArea = 0;
  int redArea = 0;
};

struct FlashReport {
  std::vector<FlashSecond> seconds;
  // The most flashes of each kind in any one-second window, wherever it starts, and where the
  // window of the most starts (nanoseconds).
  int mostGeneral = 0;
  int mostRed = 0;
  std::int64_t mostGeneralAt = 0;
  std::int64_t mostRedAt = 0;
  bool passes() const { return mostGeneral <= allowedFlashes && mostRed <= allowedFlashes; }
};

// Finds the flashes of WCAG 2.3.1 in the pictures of a run. A general flash is a pair of
// opposite changes of relative luminance of at least 0.1 each, the darker state below 0.8; a
// red flash a pair of opposite changes of at least 20 in (R - G - B) x 320 (linear channels,
// negatives as 0) where one state is a saturated red, R / (R + G + B) at least 0.8. A change is
// followed pixel by pixel over as many pictures as it keeps its direction, so a fade over several
// refreshes is one change.
class FlashAnalyser {
 public:
  FlashAnalyser();
  // The picture shown from `time` on, in period nanoseconds since the start.
  void add(const Picture& picture, std::int64_t time);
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

  void follow(Kind kind, std::size_t pixel, float level, bool redState);
  void findFieldChanges(Kind kind, std::int64_t time);

  bool first_ = true;
  std::array<bool, kinds> anyEvent_{};
  std::array<std::vector<Run>, kinds> runs_;
  // Pixels whose change began to count in this picture, +1 brighter, -1 darker, 0 none.
  std::array<std::vector<std::int8_t>, kinds> events_;
  // Per field position: its counted changes, in order.
  std::array<std::vector<std::vector<Change>>, kinds> fieldChanges_;
};

}  // namespace vemu::flash
