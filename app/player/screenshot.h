#pragma once

#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/picture/image_geometry.h"
#include "platform/picture/picture.h"

namespace vemu {

// A screenshot could not be saved; what() says why, for the user.
class ScreenshotError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Reads an environment variable: its value, or nullptr when it is not set.
using Environment = std::function<const char*(const char* name)>;

// The process's own environment.
const char* processEnvironment(const char* name);

// The folder screenshots go to unless the user names one: VEMU in the user's pictures
// directory, which is XDG_PICTURES_DIR from the environment, else from user-dirs.dirs in
// ${XDG_CONFIG_HOME:-~/.config} ($HOME expanded in either), else ~/Pictures. Values that are
// not absolute paths are passed over, as the XDG directory rules ask.
std::string defaultScreenshotFolder(const Environment& environment = processEnvironment);

// Saves `picture` in `folder`, made with its parents when it does not exist yet, through
// screenshotGeometry() as an indexed PNG in the 16 colours, named vemu-0001.png, vemu-0002.png ...
// by the first number whose file does not exist; an existing file is never replaced, not even by
// another program saving at the same moment. Returns the file's full path; throws ScreenshotError
// when it cannot be saved, leaving no file behind.
std::string saveScreenshot(const Picture& picture, const std::string& folder);

// Saves an image of what the window shows, RGB bytes row by row at `size`, as an RGB PNG by
// the same names and rules.
std::string saveShownScreenshot(Size size, const std::vector<std::uint8_t>& rgb,
                                const std::string& folder);

}  // namespace vemu
