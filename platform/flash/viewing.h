#pragma once

#include <cstdint>
#include <span>
#include <vector>

#include "platform/flash/flash_analyser.h"
#include "platform/look/crt/crt.h"
#include "platform/look/look.h"
#include "platform/picture/picture.h"

namespace vemu::flash {

// The crt look is drawn at 640 x 600, 2 x 3 output pixels to a picture pixel, and each such cell
// is averaged in linear light: at the distance of a 10-degree field of 341 screen pixels the eye
// does not resolve the scanlines within a line, but it sees the light each line spreads onto its
// neighbours.
inline constexpr Size crtLightSize{640, 600};

// The light of every picture pixel's area as a look shows it.
class LookLights {
 public:
  explicit LookLights(Look look);
  std::span<const Light> of(const Picture& picture);

 private:
  Look look_;
  CrtRenderer crt_;
  std::vector<std::uint32_t> pixels_;
  std::vector<Light> lights_;
};

// How a viewer watches the run: at a speed (0.25 to 4), in a look, on a display refreshing
// `displayHz` times a second.
struct Viewing {
  double speed = 1;
  Look look = Look::crt;
  int displayHz = 60;
};

// The flashes a viewer sees: at each refresh of the display the player shows the run's picture
// at that moment of period time, `speed` times as far into the run as real time has gone. So at
// 4x every fourth picture of a 60 Hz run shows, a sixtieth of a second each, and at 0.25x every
// picture shows four refreshes long. The report's times are the viewer's.
class ViewedRun {
 public:
  explicit ViewedRun(Viewing viewing);

  // The run's picture from period time `time` on; `changed` whether it differs from the one
  // before (the first always counts as changed).
  void picture(const Picture& picture, std::int64_t time, bool changed);
  // The report once the run has ended at period time `end`.
  FlashReport report(std::int64_t end);
  // The viewer's time when the run is at period time `time`.
  std::int64_t viewerTime(std::int64_t time) const;

 private:
  std::int64_t periodAt(std::int64_t refresh) const;
  // Shows the current picture at every display refresh before period time `time`.
  void showUntil(std::int64_t time);

  Viewing viewing_;
  FlashAnalyser analyser_;
  LookLights lights_;
  Picture current_;
  bool any_ = false;
  bool currentShown_ = false;
  std::int64_t refresh_ = 0;  // the display's next refresh
};

}  // namespace vemu::flash
