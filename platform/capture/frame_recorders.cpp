/*
 * Turns emulated pictures into PNG frames or a raw RGB24 stream, through a CRT renderer when the
 * look asked for survives lookFor(). Both recorders settle that once, at construction: an engaged
 * crt_ sends pictures through LookFrames, an empty one through the plain geometry. finish() has to
 * come after the last picture(), since it fixes the last PNG duration and pushes out the last raw
 * block. On the raw side bytes go from rgb_ through put() into buffer_, and from there through
 * flush() to fd_.
 */
#include "platform/capture/frame_recorders.h"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <span>
#include <utility>

#include "platform/output_error/output_error.h"
#include "platform/png/png_writer.h"
#include "screen/palette.h"

namespace vemu::capture {

namespace {
// Raw video is written in blocks of this size, and a stop signal is looked at after each: a
// write can wait for the disk when the system holds much unwritten data.
constexpr std::size_t rawBlock = 256 << 10;

// Each colour number indexes standardPalette unchecked, so it must lie within the palette; rgb
// needs room for 3 * count bytes.
void colorsToRgb(const std::uint8_t* colors, std::size_t count, std::uint8_t* rgb) {
  for (std::size_t i = 0; i < count; ++i) {
    const Rgb c = standardPalette[colors[i]];
    *rgb++ = c.r;
    *rgb++ = c.g;
    *rgb++ = c.b;
  }
}
}  // namespace

void renderRgb(const Picture& picture, const ImageGeometry& geometry, std::uint8_t* rgb) {
  const auto width = static_cast<std::size_t>(geometry.width());
  std::vector<std::uint8_t> colors(width);
  for (int y = 0; y < geometry.height(); ++y, rgb += 3 * width) {
    // Scaled rows repeat: convert each picture row once.
    if (y > 0 && geometry.sourceRow(y) == geometry.sourceRow(y - 1)) {
      // rgb already points at row y, so the finished row lies 3 * width bytes before it; continue
      // still runs the loop's step and moves rgb on.
      std::copy_n(rgb - 3 * width, 3 * width, rgb);
      continue;
    }
    geometry.expandRow(picture, y, 0, geometry.width(), colors.data());
    colorsToRgb(colors.data(), width, rgb);
  }
}

LookFrames::LookFrames(Look look, Size size, CrtMask mask)
    : pixels_(static_cast<std::size_t>(size.width) * static_cast<std::size_t>(size.height)) {
  renderer_.configure(look, size, mask);
}

// The renderer fills pixels_ with one 32-bit value a pixel, the stride counted in pixels.
// Unpacking leaves three bytes of each, so rgb must hold width * height * 3 bytes.
void LookFrames::draw(const Picture& picture, std::uint8_t* rgb) {
  renderer_.render(picture, pixels_.data(), static_cast<std::size_t>(renderer_.size().width));
  unpackPixels(pixels_, std::span(rgb, pixels_.size() * 3), PixelBytes::rgb);
}

Look frameLook(Look asked, const ImageGeometry& geometry) {
  return lookFor(asked, Size{geometry.width(), geometry.height()});
}

std::optional<LookFrames> lookFrames(Look asked, const ImageGeometry& geometry, CrtMask mask) {
  const Look look = frameLook(asked, geometry);
  if (look == Look::sharp) return std::nullopt;
  return std::optional<LookFrames>(std::in_place, look, Size{geometry.width(), geometry.height()},
                                   mask);
}

PngFrameRecorder::PngFrameRecorder(const std::string& directory, ImageGeometry geometry, Look look,
                                   CrtMask mask)
    : staged_(StagedPath::Kind::directory, directory),
      geometry_(std::move(geometry)),
      crt_(lookFrames(look, geometry_, mask)) {}

void PngFrameRecorder::picture(const Picture& picture, std::int64_t time, bool changed) {
  // The first picture is kept even when it is not marked as changed, or the manifest would lack
  // the start of the run.
  if (!changed && !entries_.empty()) return;
  char name[32];
  std::snprintf(name, sizeof name, "frame-%05zu.png", entries_.size() + 1);
  if (crt_) {
    const auto row = static_cast<std::size_t>(geometry_.width()) * 3;
    rgb_.resize(row * static_cast<std::size_t>(geometry_.height()));
    crt_->draw(picture, rgb_.data());
    writeRgbPng(
        staged_.inside(name), geometry_.width(), geometry_.height(),
        [&](int y) { return rgb_.data() + static_cast<std::size_t>(y) * row; },
        staged_.shownInside(name));
  } else {
    ScaledRows rows(picture, geometry_);
    writeIndexedPng(
        staged_.inside(name), geometry_.width(), geometry_.height(), [&](int y) { return rows(y); },
        staged_.shownInside(name));
  }
  entries_.push_back({name, time});
}

void PngFrameRecorder::finish(std::int64_t time, const std::vector<std::string>&) {
  Json manifest = Json::array();
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    // A frame lasts until the next one starts, the last until the run ends: starts of 0 and 50
    // with a finish at 80 give durations of 50 and 30.
    const std::int64_t end = i + 1 < entries_.size() ? entries_[i + 1].start : time;
    manifest.push_back({{"index", i + 1},
                        {"file", entries_[i].file},
                        {"start", entries_[i].start},
                        {"duration", end - entries_[i].start}});
  }
  writeJsonArray(staged_.inside("frames.json"), manifest, staged_.shownInside("frames.json"),
                 {"start", "duration"});
}

RawRecorder::RawRecorder(const std::string& path, ImageGeometry geometry,
                         const std::atomic<int>& stopSignal, std::FILE* terminal, Look look,
                         CrtMask mask)
    : geometry_(std::move(geometry)),
      crt_(lookFrames(look, geometry_, mask)),
      stopSignal_(stopSignal),
      rgb_(static_cast<std::size_t>(geometry_.width()) *
           static_cast<std::size_t>(geometry_.height()) * 3) {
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
  // fd_ is still open only when finish() did not get to closing it. The staged file is then
  // incomplete and is discarded; standard output or a direct target is just closed.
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

void RawRecorder::picture(const Picture& picture, std::int64_t, bool changed) {
  // A refresh that changed nothing writes the bytes in rgb_ again, so the stream keeps one frame a
  // refresh.
  if (changed || !rendered_) {
    if (crt_) {
      crt_->draw(picture, rgb_.data());
    } else {
      renderRgb(picture, geometry_, rgb_.data());
    }
  }
  rendered_ = true;
  put(rgb_);
}

void RawRecorder::put(const std::vector<std::uint8_t>& bytes) {
  // In blocks, so that a stop signal ends even a frame of many megabytes at once.
  for (std::size_t at = 0; at < bytes.size() && !stopped_;) {
    // Takes what still fits in the block. From an empty buffer, a frame of 768000 bytes flushes
    // two blocks of 262144 and leaves 243712 for the next frame to fill up.
    const std::size_t take = std::min(rawBlock - buffer_.size(), bytes.size() - at);
    buffer_.insert(buffer_.end(), bytes.begin() + static_cast<std::ptrdiff_t>(at),
                   bytes.begin() + static_cast<std::ptrdiff_t>(at + take));
    at += take;
    if (buffer_.size() >= rawBlock) flush();
  }
}

void RawRecorder::flush() {
  std::size_t done = 0;
  while (done < buffer_.size() && !stopped_) {
    const ssize_t written = ::write(fd_, buffer_.data() + done, buffer_.size() - done);
    // An interrupted write is not a failure: the stop signal is read below and, without one, the
    // loop writes the same bytes again.
    if (written < 0 && errno != EINTR) fail();
    if (written > 0) done += static_cast<std::size_t>(written);
    stopped_ = stopSignal_.load(std::memory_order_relaxed) != 0;
  }
  buffer_.clear();
}

void RawRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  flush();
  const int fd = fd_;
  // Cleared before close(), so that the destructor leaves the descriptor alone if fail() throws.
  fd_ = -1;
  if (::close(fd) != 0) fail();
}

}  // namespace vemu::capture
