#include "platform/capture/staged_path.h"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>
#include <vector>

#include "platform/capture/capture_error.h"

namespace vemu::capture {

namespace fs = std::filesystem;

namespace {

// The permissions a file or directory created the ordinary way gets.
mode_t ordinaryMode(mode_t requested) {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return requested & ~mask;
}

// DIR/.NAME.tmp-XXXXXX, the template for mkstemp and mkdtemp.
std::vector<char> temporaryTemplate(const std::string& finalPath) {
  const fs::path target(finalPath);
  const fs::path parent = target.parent_path().empty() ? fs::path(".") : target.parent_path();
  const std::string name = (parent / ("." + target.filename().string() + ".tmp-XXXXXX")).string();
  return std::vector<char>(name.c_str(), name.c_str() + name.size() + 1);
}

}  // namespace

StagedPath::StagedPath(Kind kind, std::string finalPath)
    : kind_(kind), final_(std::move(finalPath)) {
  if (final_.empty()) throw CaptureError("an empty path cannot be written");
  if (fs::path(final_).filename().empty()) {
    final_ = fs::path(final_).parent_path().string();  // "out/" names the directory out
  }
  refuseUnfitTarget();
  std::vector<char> name = temporaryTemplate(final_);
  if (kind_ == Kind::file) {
    const int fd = ::mkstemp(name.data());
    if (fd < 0) failToWrite(final_);
    ::fchmod(fd, ordinaryMode(0666));
    ::close(fd);
  } else {
    if (!::mkdtemp(name.data())) failToWrite(final_);
    ::chmod(name.data(), ordinaryMode(0777));
  }
  temporary_ = name.data();
}

StagedPath::~StagedPath() {
  if (committed_ || temporary_.empty()) return;
  std::error_code ignored;
  fs::remove_all(temporary_, ignored);
}

void StagedPath::refuseUnfitTarget() const {
  std::error_code error;
  const fs::file_status status = fs::status(final_, error);
  if (!fs::exists(status)) return;
  const bool isDirectory = fs::is_directory(status);
  if (kind_ == Kind::file && isDirectory) failToWrite(final_, "it is a directory");
  if (kind_ == Kind::directory && !isDirectory) failToWrite(final_, "it is not a directory");
  if (kind_ == Kind::directory && !fs::is_empty(final_, error)) {
    failToWrite(final_, "the directory exists and is not empty");
  }
}

void StagedPath::commit() {
  if (std::rename(temporary_.c_str(), final_.c_str()) != 0) failToWrite(final_);
  committed_ = true;
}

}  // namespace vemu::capture
