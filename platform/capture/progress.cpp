/*
 * Draws a text progress bar over itself by starting each drawing with a carriage return; finish
 * draws regardless of the time limit and ends the line.
 */
#include "platform/capture/progress.h"

#include <algorithm>
#include <string>

namespace vemu::capture {

namespace {
constexpr int parts = 9;  // the start-up and the eight scenes
constexpr int barWidth = 36;
constexpr auto redrawEvery = std::chrono::milliseconds(100);
}  // namespace

void ProgressBar::update(std::int64_t virtualTime, int scenesEnded) {
  const auto now = std::chrono::steady_clock::now();
  // A new scene count is drawn at once; the initial -1 makes the first update draw.
  if (scenesEnded == lastScenes_ && now - lastDrawn_ < redrawEvery) return;
  lastDrawn_ = now;
  draw(virtualTime, scenesEnded);
}

void ProgressBar::finish(std::int64_t virtualTime, int scenesEnded) {
  draw(virtualTime, scenesEnded);
  std::fputc('\n', out_);
  std::fflush(out_);
}

void ProgressBar::draw(std::int64_t virtualTime, int scenesEnded) {
  lastScenes_ = scenesEnded;
  // The cap keeps the count of dots below from going negative.
  const int done = std::min(scenesEnded, parts);
  // Multiplied first: 4 of 9 gives 144 / 9 = 16 cells, where 4 / 9 would give 0.
  const int filled = done * barWidth / parts;
  const std::string bar = std::string(static_cast<std::size_t>(filled), '#') +
                          std::string(static_cast<std::size_t>(barWidth - filled), '.');
  std::fprintf(out_, "\r[%s] %d/%d scenes, %6.2f s of the intro", bar.c_str(), done, parts,
               static_cast<double>(virtualTime) / 1e9);
  std::fflush(out_);
}

}  // namespace vemu::capture
