#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/look/look.h"
#include "platform/picture/image_geometry.h"
#include "platform/video/video_encoder.h"

namespace vemu::capture {

// Every refresh as one frame of a video file at the refresh rate, of the kind its extension
// names (see VideoEncoder). The frames show the colours as the window does.
//
// Drawing the look and converting to the encoder's format take most of the time outside the
// encoder: threads do them for the next few changed pictures while the encoder encodes, and
// their frames are added in order, so the file is the same however the threads run. A refresh
// that shows the picture before repeats its frame, unconverted.
class VideoRecorder : public Recorder {
 public:
  // The frames are in `look` where it fits the geometry (see frameLook), else sharp; the file
  // carries the chapters, and the cues as a subtitle stream not shown by default.
  VideoRecorder(const std::string& path, video::VideoKind kind, ImageGeometry geometry, Look look,
                CrtMask mask, int refreshHz, std::vector<video::Chapter> chapters = {},
                std::vector<video::Cue> cues = {});
  ~VideoRecorder() override;

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  class Pipeline;

  StagedPath staged_;
  video::VideoFormat format_;
  std::unique_ptr<video::VideoEncoder> encoder_;
  std::unique_ptr<Pipeline> pipeline_;
  std::int64_t frames_ = 0;
  std::string summary_;
};

}  // namespace vemu::capture
