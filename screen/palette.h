#pragma once

#include <array>
#include <cstdint>

namespace vemu {

struct Rgb {
  std::uint8_t r, g, b;
};

// The standard 16-colour set: channel levels 0, 85, 170 and 255.
inline constexpr std::array<Rgb, 16> standardPalette{{
    {0, 0, 0},
    {0, 0, 170},
    {0, 170, 0},
    {0, 170, 170},
    {170, 0, 0},
    {170, 0, 170},
    {170, 85, 0},
    {170, 170, 170},
    {85, 85, 85},
    {85, 85, 255},
    {85, 255, 85},
    {85, 255, 255},
    {255, 85, 85},
    {255, 85, 255},
    {255, 255, 85},
    {255, 255, 255},
}};

// The colours a picture shows: the standard set, with colour 0 showing as the standard colour
// `colorZeroShows` (a background set with the text colour).
constexpr std::array<Rgb, 16> shownPalette(std::uint8_t colorZeroShows) {
  std::array<Rgb, 16> colors = standardPalette;
  colors[0] = standardPalette[colorZeroShows & 15u];
  return colors;
}

}  // namespace vemu
