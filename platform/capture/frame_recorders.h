#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/json.h"
#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/picture/geometry.h"

namespace vemu::capture {

// Rounds nanoseconds to the nearest hundredth of a second, halves up.
constexpr std::int64_t centiseconds(std::int64_t nanoseconds) {
  return (nanoseconds + 5'000'000) / 10'000'000;
}

// Every distinct picture as DIR/frame-NNNNN.png (colours as shown), and DIR/frames.json with
// each frame's index, file, start and duration in seconds.
class PngFrameRecorder : public Recorder {
 public:
  PngFrameRecorder(const std::string& directory, Geometry geometry);

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  void commit() override { staged_.commit(); }

 private:
  struct Entry {
    std::string file;
    std::int64_t start = 0;
  };

  StagedPath staged_;
  Geometry geometry_;
  std::vector<Entry> entries_;
};

// Every refresh as raw RGB24 at the refresh rate, to a file or to standard output ("-").
class RawRecorder : public Recorder {
 public:
  RawRecorder(const std::string& path, Geometry geometry);
  ~RawRecorder() override;

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  void commit() override;

 private:
  void convertRow(const Picture& picture, int y);
  [[noreturn]] void fail();

  std::optional<StagedPath> staged_;  // none for standard output
  std::FILE* file_ = nullptr;
  std::string name_;
  Geometry geometry_;
  std::vector<std::uint8_t> indices_;
  std::vector<std::uint8_t> rgb_;
};

}  // namespace vemu::capture
