#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <string>

namespace vemu {

// Gives row y of an image: one colour number (0-15) per byte, or for RGB three bytes a pixel.
using RowSource = std::function<const std::uint8_t*(int y)>;

// Writes a 4-bit indexed PNG with the standard palette, so that the pixel values are the colour
// numbers. Throws OutputError naming `shownAs` (or else `path`) when the file cannot be written.
void writeIndexedPng(const std::string& path, int width, int height, const RowSource& row,
                     const std::string& shownAs = {});
// The same into `file`, open for writing, which the caller closes; `name` is for the message.
void writeIndexedPng(std::FILE* file, const std::string& name, int width, int height,
                     const RowSource& row);

// An 8-bit RGB PNG, for what a look shows; otherwise the same as writeIndexedPng.
void writeRgbPng(const std::string& path, int width, int height, const RowSource& row,
                 const std::string& shownAs = {});
void writeRgbPng(std::FILE* file, const std::string& name, int width, int height,
                 const RowSource& row);

}  // namespace vemu
