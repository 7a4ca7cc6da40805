#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/picture/picture.h"

namespace vemu::test {

// An 8-bit RGB image, three bytes a pixel, row by row.
struct RgbImage {
  Size size;
  std::vector<std::uint8_t> rgb;
};

// Reads any PNG as 8-bit RGB; false when it cannot.
bool readRgbPng(const std::string& path, RgbImage& image);

// Compares an image with the golden RGB image tests/data/golden/NAME.png, as compareWithGolden
// does pages: an empty string when they match, else where and how they differ, and the image
// as drawn is written beside the golden as NAME-ACTUAL.png. VEMU_UPDATE_GOLDEN=1 writes the
// image as the new golden instead.
std::string compareWithRgbGolden(const std::string& name, const RgbImage& image);

}  // namespace vemu::test
