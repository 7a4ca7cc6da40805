#include "app/player/screenshot.h"

#include <fcntl.h>
#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string_view>

#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"

namespace vemu {

namespace {

namespace fs = std::filesystem;

// The highest number that fits the four digits of the name, which keep the files in order when
// sorted by name: 7 gives vemu-0007.png.
constexpr int lastNumber = 9999;
constexpr const char* picturesVariable = "XDG_PICTURES_DIR";

std::string screenshotName(int number) {
  char name[32];
  std::snprintf(name, sizeof name, "vemu-%04d.png", number);
  return name;
}

[[noreturn]] void failToSave(const fs::path& folder, const std::string& reason) {
  throw ScreenshotError("cannot save a screenshot in " + folder.string() + ": " + reason);
}

// `folder` as an absolute path without a trailing separator, for the messages that name it.
fs::path fullPath(const std::string& folder) {
  fs::path path = fs::absolute(folder).lexically_normal();
  // "/a/shots/" still ends in a separator after normalising and so has no file name; its parent
  // path is "/a/shots". The root has no relative part and stays "/".
  if (!path.has_filename() && path.has_relative_path()) path = path.parent_path();
  return path;
}

// The first of `folder` and the folders above it that is a link to nothing; empty when none is.
fs::path danglingLink(const fs::path& folder) {
  for (fs::path path = folder; path.has_relative_path(); path = path.parent_path()) {
    std::error_code error;
    if (fs::is_symlink(fs::symlink_status(path, error)) && !fs::exists(path, error)) return path;
  }
  return {};
}

void makeFolder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder, error);
  if (!error) return;
  // A link to nothing exists as a name but not as a folder: making it fails with "File exists",
  // which would tell the user nothing.
  if (const fs::path link = danglingLink(folder); !link.empty()) {
    std::error_code unreadable;
    const std::string target = fs::read_symlink(link, unreadable).string();
    failToSave(folder, (link == folder ? std::string("it") : link.string()) + " is a link to " +
                           target + ", which does not exist");
  }
  failToSave(folder, error.message());
}

// Creates the first free name's file, never opening one that exists (O_EXCL): checking first
// and creating after would race with anything else saving there.
int createFirstFree(const fs::path& folder, fs::path& path) {
  for (int number = 1; number <= lastNumber; ++number) {
    path = folder / screenshotName(number);
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return fd;
    // Only a taken name is worth trying the next number for; another error, such as a missing
    // permission, ends the search.
    if (errno != EEXIST) failToSave(folder, std::strerror(errno));
  }
  failToSave(folder, screenshotName(1) + " to " + screenshotName(lastNumber) + " all exist");
}

std::string homeFolder(const Environment& environment) {
  // An empty HOME counts as unset, and the user database is asked next.
  if (const char* home = environment("HOME"); home && *home) return home;
  if (const passwd* user = ::getpwuid(::getuid()); user && user->pw_dir) return user->pw_dir;
  return "/";
}

// "$HOME/x" or "${HOME}/x" with the home folder put in; empty when the result is not absolute.
std::string expandHome(std::string value, const std::string& home) {
  for (const std::string_view name : {"$HOME", "${HOME}"}) {
    // The name must end the value or be followed by a slash, so "$HOMES/x" is not taken for
    // "$HOME".
    if (value.starts_with(name) && (value.size() == name.size() || value[name.size()] == '/')) {
      value = home + value.substr(name.size());
      break;
    }
  }
  return value.starts_with('/') ? value : std::string();
}

// A value of user-dirs.dirs: in double quotes, with backslash escapes, as the shell reads it.
std::string unquote(std::string_view text) {
  if (text.size() < 2 || text.front() != '"' || text.back() != '"') return std::string(text);
  std::string value;
  for (std::size_t i = 1; i + 1 < text.size(); ++i) {
    // A backslash gives way to the character after it, unless that is the closing quote, which
    // must not become part of the value.
    if (text[i] == '\\' && i + 2 < text.size()) ++i;
    value += text[i];
  }
  return value;
}

// The pictures directory that user-dirs.dirs names, empty when it names none.
std::string picturesInUserDirs(const Environment& environment, const std::string& home) {
  const char* config = environment("XDG_CONFIG_HOME");
  // A relative XDG_CONFIG_HOME is ignored, as if it were unset.
  const std::string configHome = config && *config == '/' ? std::string(config) : home + "/.config";
  std::ifstream file(configHome + "/user-dirs.dirs");
  const std::string prefix = std::string(picturesVariable) + '=';
  std::string found;
  // A file that could not be opened yields no lines, so the result stays empty and the caller
  // falls back.
  for (std::string line; std::getline(file, line);) {
    const auto start = line.find_first_not_of(" \t");
    // The name must be the first thing after the blanks, which leaves out lines commented with
    // "#".
    if (start == std::string::npos || line.compare(start, prefix.size(), prefix) != 0) continue;
    std::string_view value = std::string_view(line).substr(start + prefix.size());
    // For a value of blanks only, find_last_not_of gives npos, and adding 1 wraps it to 0: an
    // empty value.
    value = value.substr(0, value.find_last_not_of(" \t\r") + 1);
    found = unquote(value);  // the last assignment wins, as in the shell
  }
  return found;
}

}  // namespace

const char* processEnvironment(const char* name) {
  return std::getenv(name);
}

std::string defaultScreenshotFolder(const Environment& environment) {
  const std::string home = homeFolder(environment);
  std::string pictures;
  if (const char* value = environment(picturesVariable)) pictures = expandHome(value, home);
  if (pictures.empty()) pictures = expandHome(picturesInUserDirs(environment, home), home);
  if (pictures.empty()) pictures = home + "/Pictures";
  return (fs::path(pictures) / "VEMU").lexically_normal().string();
}

namespace {

// Saves what `write` writes into the first free name's file in `folder`.
std::string saveAs(const std::string& folder,
                   const std::function<void(std::FILE*, const std::string&)>& write) {
  const fs::path full = fullPath(folder);
  makeFolder(full);
  fs::path path;
  const int fd = createFirstFree(full, path);
  std::FILE* file = ::fdopen(fd, "wb");
  if (!file) {
    const int error = errno;
    ::close(fd);
    ::unlink(path.c_str());
    failToSave(full, std::strerror(error));
  }
  std::string failure;
  try {
    write(file, path.string());
  } catch (const OutputError& error) {
    failure = error.what();
  }
  if (std::fclose(file) != 0 && failure.empty()) {
    failure = "cannot write " + path.string() + ": " + std::strerror(errno);
  }
  if (failure.empty()) return path.string();
  ::unlink(path.c_str());
  throw ScreenshotError(failure);
}

}  // namespace

std::string saveScreenshot(const Picture& picture, const std::string& folder) {
  return saveAs(folder, [&](std::FILE* file, const std::string& path) {
    const ImageGeometry geometry = screenshotGeometry();
    ScaledRows rows(picture, geometry);
    writeIndexedPng(file, path, geometry.width(), geometry.height(),
                    [&](int y) { return rows(y); });
  });
}

std::string saveShownScreenshot(Size size, const std::vector<std::uint8_t>& rgb,
                                const std::string& folder) {
  return saveAs(folder, [&](std::FILE* file, const std::string& path) {
    const auto row = static_cast<std::size_t>(size.width) * 3;
    writeRgbPng(file, path, size.width, size.height,
                [&](int y) { return rgb.data() + static_cast<std::size_t>(y) * row; });
  });
}

}  // namespace vemu
