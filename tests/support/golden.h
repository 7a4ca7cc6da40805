#pragma once

#include <string>

#include "screen/display.h"

namespace vemu::test {

// Reads an indexed PNG of a page (as vemu-capture and the golden images write them).
bool readIndexedPng(const std::string& path, Display::Page& page);

// Compares a page with the golden image tests/data/golden/NAME.png. Returns an empty string
// when they match, otherwise where and how they differ, and then writes the page as drawn
// beside the golden image as NAME-ACTUAL.png to look at. With VEMU_UPDATE_GOLDEN=1 in the
// environment it writes the page as the new golden image instead.
std::string compareWithGolden(const std::string& name, const Display::Page& page);
// The same with the golden images in `directory`.
std::string compareWithGolden(const std::string& directory, const std::string& name,
                              const Display::Page& page);

}  // namespace vemu::test
