#pragma once

#include <stdexcept>
#include <string>

#include "platform/picture/geometry.h"
#include "platform/picture/picture.h"

namespace vemu {

// A screenshot could not be saved; what() says why, for the user.
class ScreenshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Saves `picture` in `directory` through screenshotGeometry() as an indexed PNG in the 16
// colours, named vemu-0001.png,
// vemu-0002.png ... by the first number whose file does not exist; an existing file is never
// replaced, not even by another program saving at the same moment. Returns the file's name;
// throws ScreenshotError when it cannot be saved, leaving no file behind.
std::string saveScreenshot(const Picture& picture, const std::string& directory = ".");

}  // namespace vemu
