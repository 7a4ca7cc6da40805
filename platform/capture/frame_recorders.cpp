#include "platform/capture/frame_recorders.h"

#include <unistd.h>

#include <cstdio>

#include "platform/capture/capture_error.h"
#include "platform/capture/png_image.h"
#include "screen/palette.h"

namespace vemu::capture {

namespace {
// Standard output is written in large blocks: a raw frame is 192000 bytes or more.
constexpr std::size_t rawBuffer = 1 << 20;
}  // namespace

PngFrameRecorder::PngFrameRecorder(const std::string& directory, Geometry geometry)
    : staged_(StagedPath::Kind::directory, directory), geometry_(std::move(geometry)) {}

void PngFrameRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  if (!changed && !entries_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05zu.png", entries_.size() + 1);
  ScaledRows rows(picture, geometry_);
  writeIndexedPng(staged_.inside(name), geometry_.width(), geometry_.height(),
                  [&](int y) { return rows(y); });
  entries_.push_back({name, time});
}

void PngFrameRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  std::vector<JsonObject> manifest;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const std::int64_t end = i + 1 < entries_.size() ? entries_[i + 1].start : time;
    manifest.push_back(JsonObject()
                           .add("index", static_cast<std::int64_t>(i + 1))
                           .add("file", entries_[i].file)
                           .addSeconds("start", entries_[i].start)
                           .addSeconds("duration", end - entries_[i].start));
  }
  writeJsonArray(staged_.inside("frames.json"), manifest);
}

RawRecorder::RawRecorder(const std::string& path, Geometry geometry)
    : geometry_(std::move(geometry)),
      indices_(static_cast<std::size_t>(geometry_.width())),
      rgb_(static_cast<std::size_t>(geometry_.width()) * 3) {
  if (path == "-") {
    if (::isatty(STDOUT_FILENO)) {
      throw CaptureError(
          "raw video is not for a terminal: send standard output to a file or a pipe");
    }
    file_ = stdout;
    name_ = "standard output";
  } else {
    staged_.emplace(StagedPath::Kind::file, path);
    file_ = std::fopen(staged_->path().c_str(), "wb");
    name_ = path;
    if (!file_) failToWrite(path);
  }
  std::setvbuf(file_, nullptr, _IOFBF, rawBuffer);
}

RawRecorder::~RawRecorder() {
  if (file_ && file_ != stdout) std::fclose(file_);
}

void RawRecorder::fail() {
  failToWrite(name_);
}

void RawRecorder::picture(const Picture& picture, std::int64_t, bool) {
  int converted = -1;  // scaled rows repeat: convert each picture row once
  for (int y = 0; y < geometry_.height(); ++y) {
    if (geometry_.sourceRow(y) != converted) convertRow(picture, y);
    converted = geometry_.sourceRow(y);
    if (std::fwrite(rgb_.data(), 1, rgb_.size(), file_) != rgb_.size()) fail();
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

void RawRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  if (std::fflush(file_) != 0) fail();
}

void RawRecorder::commit() {
  if (!staged_) return;
  const bool closed = std::fclose(file_) == 0;
  file_ = nullptr;
  if (!closed) fail();
  staged_->commit();
}

}  // namespace vemu::capture
