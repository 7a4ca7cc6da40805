#pragma once

#include <chrono>
#include <cstdint>
#include <cstdio>

namespace vemu::capture {

// One line on a terminal, redrawn in place: how many of the start-up and scenes have ended and
// how far the virtual clock has come. Redraws at most ten times a second of wall time.
class ProgressBar {
 public:
  explicit ProgressBar(std::FILE* terminal) : out_(terminal) {}

  void update(std::int64_t virtualTime, int scenesEnded);
  // The last state, and the line ends.
  void finish(std::int64_t virtualTime, int scenesEnded);

 private:
  void draw(std::int64_t virtualTime, int scenesEnded);

  std::FILE* out_;
  std::chrono::steady_clock::time_point lastDrawn_{};
  int lastScenes_ = -1;
};

}  // namespace vemu::capture
