#include "platform/capture/frame_recorders.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <utility>

#include "platform/png/indexed_png.h"
#include "platform/png/output_error.h"
#include "screen/palette.h"

namespace vemu::capture {

namespace {
// Raw video is written in blocks of this size, and a stop signal is looked at after each: a
// write can wait for the disk when the system holds much unwritten data.
constexpr std::size_t rawBlock = 256 << 10;
}  // namespace

PngFrameRecorder::PngFrameRecorder(const std::string& directory, Geometry geometry)
    : staged_(StagedPath::Kind::directory, directory), geometry_(std::move(geometry)) {}

void PngFrameRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  if (!changed && !entries_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05zu.png", entries_.size() + 1);
  ScaledRows rows(picture, geometry_);
  writeIndexedPng(
      staged_.inside(name), geometry_.width(), geometry_.height(), [&](int y) { return rows(y); },
      staged_.shownInside(name));
  entries_.push_back({name, time});
}

void PngFrameRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  Json manifest = Json::array();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::int64_t end = i + 1 < entries_.size() ? entries_[i + 1].start : time;
    manifest.push_back({{"index", i + 1},
                        {"file", entries_[i].file},
                        {"start", entries_[i].start},
                        {"duration", end - entries_[i].start}});
  }
  writeJsonArray(staged_.inside("frames.json"), manifest, staged_.shownInside("frames.json"),
                 {"start", "duration"});
}

RawRecorder::RawRecorder(const std::string& path, Geometry geometry,
                         const std::atomic<int>& stopSignal, std::FILE* terminal)
    : geometry_(std::move(geometry)),
      stopSignal_(stopSignal),
      indices_(static_cast<std::size_t>(geometry_.width())),
      rgb_(static_cast<std::size_t>(geometry_.width()) * 3) {
  buffer_.reserve(rawBlock);
  if (isStandardOutput(path)) {
    name_ = standardOutputName;
    fd_ = openStandardOutput("raw video");
    return;
  }
  staged_.emplace(StagedPath::Kind::file, path, terminal);
  name_ = staged_->finalPath();
  // Never truncated: the staged file is new and empty, a device or a FIFO has nothing to cut.
  fd_ = ::open(staged_->path().c_str(), O_WRONLY | O_CLOEXEC);
  if (fd_ < 0) fail();
  if (::isatty(fd_)) ::close(std::exchange(fd_, -1));
  refuseTerminal(fd_, "raw video", name_);
}

RawRecorder::~RawRecorder() {
  if (fd_ < 0) return;
  if (staged_ && !staged_->direct()) {
    discardFile(fd_, staged_->path());
  } else {
    ::close(fd_);
  }
}

void RawRecorder::fail() {
  failToWrite(name_);
}

void RawRecorder::picture(const Picture& picture, std::int64_t, bool) {
  int converted = -1;  // scaled rows repeat: convert each picture row once
  for (int y = 0; y < geometry_.height() && !stopped_; ++y) {
    if (geometry_.sourceRow(y) != converted) convertRow(picture, y);
    converted = geometry_.sourceRow(y);
    put(rgb_);
  }
}

void RawRecorder::convertRow(const Picture& picture, int y) {
  geometry_.expandRow(picture, y, 0, geometry_.width(), indices_.data());
  std::uint8_t* out = rgb_.data();
  for (const std::uint8_t c : indices_) {
    const Rgb rgb = standardPalette[c];
    *out++ = rgb.r;
    *out++ = rgb.g;
    *out++ = rgb.b;
  }
}

void RawRecorder::put(const std::vector<std::uint8_t>& bytes) {
  buffer_.insert(buffer_.end(), bytes.begin(), bytes.end());
  if (buffer_.size() >= rawBlock) flush();
}

void RawRecorder::flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !stopped_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    if (written < 0 && errno != EINTR) fail();
    if (written > 0) done += static_cast<std::size_t>(written);
    stopped_ = stopSignal_.load(std::memory_order_relaxed) != 0;
  }
  buffer_.clear();
}

void RawRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  flush();
  const int fd = fd_;
  fd_ = -1;
  if (::close(fd) != 0) fail();
}

}  // namespace vemu::capture
