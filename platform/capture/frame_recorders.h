#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/json.h"
#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/look/look.h"
#include "platform/picture/image_geometry.h"

namespace vemu::capture {

// Rounds nanoseconds to the nearest hundredth of a second, halves up.
constexpr std::int64_t centiseconds(std::int64_t nanoseconds) {
  return (nanoseconds + 5'000'000) / 10'000'000;
}

// The picture through the geometry as RGB24 rows of geometry.width() * 3 bytes, in the colours
// the window shows.
void renderRgb(const Picture& picture, const ImageGeometry& geometry, std::uint8_t* rgb);

// Frames through a look at one size, as RGB24 rows of width * 3 bytes.
class LookFrames {
 public:
  LookFrames(Look look, Size size, CrtMask mask = CrtMask::aperture);
  void draw(const Picture& picture, std::uint8_t* rgb);

 private:
  LookRenderer renderer_;
  std::vector<std::uint32_t> pixels_;
};

// Whether frames of this geometry get the look asked for: crt needs enough rows a line, and
// sharp frames are the geometry's exact colour numbers.
Look frameLook(Look asked, const ImageGeometry& geometry);

// The frames of this geometry drawn in the look asked for, none where it gets sharp frames.
std::optional<LookFrames> lookFrames(Look asked, const ImageGeometry& geometry,
                                     CrtMask mask = CrtMask::aperture);

// Every distinct picture as DIR/frame-NNNNN.png (colours as shown: indexed, or RGB with the crt
// look), and DIR/frames.json with each frame's index, file, start and duration in seconds.
class PngFrameRecorder : public Recorder {
 public:
  PngFrameRecorder(const std::string& directory, ImageGeometry geometry, Look look = Look::sharp,
                   CrtMask mask = CrtMask::aperture);

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }

 private:
  struct Entry {
    std::string file;
    std::int64_t start = 0;
  };

  StagedPath staged_;
  ImageGeometry geometry_;
  std::optional<LookFrames> crt_;
  std::vector<std::uint8_t> rgb_;  // a crt frame
  std::vector<Entry> entries_;
};

// Every refresh as raw RGB24 at the refresh rate, to a file, a device, a FIFO or standard
// output ("-"). A stop signal ends the writing at once, inside a frame if need be: the frames
// of a stopped capture are thrown away.
class RawRecorder : public Recorder {
 public:
  // A FIFO's wait for its reader is told on `terminal`, when there is one.
  RawRecorder(const std::string& path, ImageGeometry geometry, const std::atomic<int>& stopSignal,
              std::FILE* terminal = nullptr, Look look = Look::sharp,
              CrtMask mask = CrtMask::aperture);
  ~RawRecorder() override;

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return staged_ ? &*staged_ : nullptr; }

 private:
  void put(const std::vector<std::uint8_t>& bytes);
  void flush();
  [[noreturn]] void fail();

  std::optional<StagedPath> staged_;  // none for standard output
  int fd_ = -1;
  std::string name_;
  ImageGeometry geometry_;
  std::optional<LookFrames> crt_;
  const std::atomic<int>& stopSignal_;
  bool stopped_ = false;
  bool rendered_ = false;
  std::vector<std::uint8_t> rgb_;  // the last picture
  std::vector<std::uint8_t> buffer_;
};

}  // namespace vemu::capture
