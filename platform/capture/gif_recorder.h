#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/picture/image_geometry.h"

struct GifFileType;

namespace vemu::capture {

// The whole run as an animated GIF, to a file or to standard output ("-"), over the 16 standard
// colours, looping. Identical consecutive pictures are one frame; after the first, each frame
// stores only the rectangle that changed. Delays are in hundredths of a second, each frame's start
// and end rounded on the run's own clock, so the rounding carries over and the delays add up to the
// run's duration. That needs frames of at least a hundredth: refresh rates up to 100 Hz.
class GifRecorder : public Recorder {
 public:
  static constexpr int maxRefreshHz = 100;

  // A FIFO's wait for its reader is told on `terminal`, when there is one.
  GifRecorder(const std::string& path, ImageGeometry geometry, std::FILE* terminal = nullptr);
  ~GifRecorder() override;

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return staged_ ? &*staged_ : nullptr; }

 private:
  void writeHeader();
  // Writes the held picture, shown for `delay` hundredths, as the change from the last one.
  void writeHeld(std::int64_t delay);
  void writeImage(Rect area, const Picture& picture, std::int64_t delay);
  void close();
  void check(int result);
  // giflib's output: the bytes go to fd_ through buffer_; 0 when writing failed.
  static int put(GifFileType* gif, const unsigned char* bytes, int length);
  bool flush();

  static constexpr std::size_t bufferSize = 1 << 16;
  int fd_ = -1;
  std::vector<std::uint8_t> buffer_;
  std::string writeError_;  // why the last write failed, as the system says

  std::optional<StagedPath> staged_;  // none for standard output
  std::string name_;
  ImageGeometry geometry_;
  GifFileType* gif_ = nullptr;
  // The picture whose frame waits for its end, when it started (in hundredths) and the last
  // picture written, which the next frame changes.
  std::unique_ptr<Picture> held_ = std::make_unique<Picture>();
  std::int64_t heldStart_ = 0;
  bool holding_ = false;
  std::unique_ptr<Picture> written_ = std::make_unique<Picture>();
  bool wroteAny_ = false;
  std::vector<std::uint8_t> row_;
};

}  // namespace vemu::capture
