#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/frame_recorders.h"
#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/picture/geometry.h"
#include "platform/video/video_encoder.h"

namespace vemu::capture {

// Every refresh as one frame of a video file at the refresh rate, of the kind its extension
// names (see VideoEncoder). The frames show the colours as the window does.
class VideoRecorder : public Recorder {
 public:
  // The frames are in `look` where it fits the geometry (see frameLook), else sharp.
  VideoRecorder(const std::string& path, video::VideoKind kind, Geometry geometry, Look look,
                CrtMask mask, int refreshHz);
  ~VideoRecorder() override;

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  Geometry geometry_;
  video::VideoFormat format_;
  std::unique_ptr<video::VideoEncoder> encoder_;
  std::optional<LookFrames> crt_;
  std::vector<std::uint8_t> rgb_;
  std::unique_ptr<Picture> last_ = std::make_unique<Picture>();
  std::string summary_;
};

}  // namespace vemu::capture
