#include "app/player/screenshot.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/png/indexed_png.h"
#include "platform/png/output_error.h"

namespace vemu {

namespace {

constexpr int lastNumber = 9999;

std::string screenshotName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "vemu-%04d.png", number);
  return name;
}

[[noreturn]] void failToSave(const std::string& directory, const std::string& reason) {
  const std::string where = directory == "." ? "the current directory" : directory;
  throw ScreenshotError("cannot save a screenshot in " + where + ": " + reason);
}

std::string pathOf(const std::string& directory, const std::string& name) {
  return directory == "." ? name : directory + '/' + name;
}

// Creates the first free name's file, never opening one that exists (O_EXCL): checking first
// and creating after would race with anything else saving there.
int createFirstFree(const std::string& directory, std::string& name) {
  for (int number = 1; number <= lastNumber; ++number) {
    name = screenshotName(number);
    const int fd =
        ::open(pathOf(directory, name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    if (errno != EEXIST) failToSave(directory, std::strerror(errno));
  }
  failToSave(directory, screenshotName(1) + " to " + screenshotName(lastNumber) + " all exist");
}

}  // namespace

std::string saveScreenshot(const Picture& picture, const std::string& directory) {
  std::string name;
  const int fd = createFirstFree(directory, name);
  const std::string path = pathOf(directory, name);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    failToSave(directory, std::strerror(error));
  }
  const Geometry geometry = screenshotGeometry();
  ScaledRows rows(picture, geometry);
  std::string failure;
  try {
    writeIndexedPng(file, path, geometry.width(), geometry.height(),
                    [&](int y) { return rows(y); });
  } catch (const OutputError& error) {
    failure = error.what();
  }
  if (std::fclose(file) != 0 && failure.empty()) {
    failure = "cannot write " + path + ": " + std::strerror(errno);
  }
  if (failure.empty()) return name;
  ::unlink(path.c_str());
  throw ScreenshotError(failure);
}

}  // namespace vemu
