/*
 * Turns the pictures of a run into the light a viewer receives and hands it to the flash analyser
 * at the refreshes of the viewer's display. Each new picture first lets the one before it show up
 * to the new one's time, and the report does the same up to the end of the run. Times come in as
 * period time and reach the analyser as the viewer's, and the refresh counter only moves forward,
 * so calls must come in order of time with the report last.
 */
#include "platform/flash/viewing.h"

#include <array>
#include <cmath>

#include "platform/period/period_time.h"
#include "screen/palette.h"

namespace vemu::flash {

namespace {

const std::array<double, 256>& linearChannels() {
  static const std::array<double, 256> table = [] {
    std::array<double, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) t[i] = linearChannel(static_cast<std::uint8_t>(i));
    return t;
  }();
  return table;
}

}  // namespace

LookLights::LookLights(Look look)
    : look_(look), lights_(std::size_t{Picture::width} * Picture::height) {
  if (look_ != Look::crt) return;
  crt_.resize(crtLightSize, CrtMask::none);
  pixels_.resize(std::size_t(crtLightSize.width) * std::size_t(crtLightSize.height));
}

// The span points into lights_, which the next call overwrites.
std::span<const Light> LookLights::of(const Picture& picture) {
  if (look_ != Look::crt) {
    static const std::array<Light, 16> colours = [] {
      std::array<Light, 16> c{};
      for (std::size_t i = 0; i < c.size(); ++i) {
        c[i] = lightOf(linearChannel(standardPalette[i].r), linearChannel(standardPalette[i].g),
                       linearChannel(standardPalette[i].b));
      }
      return c;
    }();
    for (std::size_t i = 0; i < lights_.size(); ++i) lights_[i] = colours[picture.pixels[i] & 15u];
    return lights_;
  }
  crt_.render(picture, pixels_.data(), std::size_t(crtLightSize.width));
  constexpr int across = crtLightSize.width / Picture::width;
  constexpr int down = crtLightSize.height / Picture::height;
  const std::array<double, 256>& linear = linearChannels();
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      double r = 0, g = 0, b = 0;
      for (int dy = 0; dy < down; ++dy) {
        const std::uint32_t* row =
            &pixels_[std::size_t(y * down + dy) * std::size_t(crtLightSize.width)];
        for (int dx = 0; dx < across; ++dx) {
          const std::uint32_t p = row[x * across + dx];  // 0xAARRGGBB
          r += linear[(p >> 16) & 0xFFu];
          g += linear[(p >> 8) & 0xFFu];
          b += linear[p & 0xFFu];
        }
      }
      constexpr double cell = across * down;
      // The channels are averaged before lightOf, not the finished lights: red is cut off at 0 and
      // saturatedRed is a threshold, so averaging the 2 x 3 = 6 results would give another answer.
      lights_[std::size_t(y * Picture::width + x)] = lightOf(r / cell, g / cell, b / cell);
    }
  }
  return lights_;
}

ViewedRun::ViewedRun(Viewing viewing) : viewing_(viewing), lights_(viewing.look) {}

// Worked out from the refresh number each time, so rounding does not add up. At 4x on 60 Hz,
// refresh 3 falls at 3 x 4 / 60 s = 200,000,000 ns of period time.
std::int64_t ViewedRun::periodAt(std::int64_t refresh) const {
  return std::llround(static_cast<double>(refresh) * viewing_.speed * 1e9 / viewing_.displayHz);
}

std::int64_t ViewedRun::viewerTime(std::int64_t time) const {
  return std::llround(static_cast<double>(time) / viewing_.speed);
}

void ViewedRun::showUntil(std::int64_t time) {
  // A refresh exactly at `time` is left for the picture that starts there. Until the first picture
  // comes, refresh_ stays at 0.
  for (; any_ && periodAt(refresh_) < time; ++refresh_) {
    // A picture goes to the analyser once, at its first refresh; later refreshes just move the
    // counter on. One replaced before any refresh is never added.
    if (currentShown_) continue;
    analyser_.add(lights_.of(current_), periodTimeOfRefresh(refresh_, viewing_.displayHz));
    currentShown_ = true;
  }
}

void ViewedRun::picture(const Picture& picture, std::int64_t time, bool changed) {
  showUntil(time);
  if (any_ && !changed) return;
  current_ = picture;
  any_ = true;
  currentShown_ = false;
}

FlashReport ViewedRun::report(std::int64_t end) {
  showUntil(end);
  return analyser_.report(viewerTime(end));
}

}  // namespace vemu::flash
