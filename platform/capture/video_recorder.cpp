#include "platform/capture/video_recorder.h"

#include <sys/stat.h>

#include <cstdio>

#include "platform/capture/frame_recorders.h"

namespace vemu::capture {

VideoRecorder::VideoRecorder(const std::string& path, video::VideoKind kind, Geometry geometry,
                             Look look, CrtMask mask, int refreshHz)
    : staged_(StagedPath::Kind::file, path),
      geometry_(std::move(geometry)),
      format_{kind, geometry_.width(), geometry_.height(), refreshHz},
      encoder_(std::make_unique<video::VideoEncoder>(staged_.path(), staged_.finalPath(), format_)),
      crt_(crtFrames(look, geometry_, mask)),
      rgb_(static_cast<std::size_t>(format_.width) * static_cast<std::size_t>(format_.height) * 3) {
}

VideoRecorder::~VideoRecorder() = default;

void VideoRecorder::picture(const Picture& picture, std::int64_t, bool changed) {
  // The output rows that changed: all of the first frame.
  Rect rows{0, 0, format_.width, format_.height};
  if (encoder_->frames() > 0) {
    rows = changed ? geometry_.outputRect(changedRect(*last_, picture)) : Rect{};
    // The beam and the softness reach past the changed pixels: a whole frame to convert.
    if (crt_ && !rows.empty()) rows = Rect{0, 0, format_.width, format_.height};
  }
  if (!rows.empty()) {
    if (crt_) {
      crt_->draw(picture, rgb_.data());
    } else {
      renderRgb(picture, geometry_, rgb_.data());
    }
    *last_ = picture;
  }
  encoder_->add(rgb_.data(), rows.y, rows.y + rows.height);
}

void VideoRecorder::finish(std::int64_t, const std::vector<std::string>&) {
  encoder_->finish();
  struct stat written {};
  const double mebibytes = ::stat(staged_.path().c_str(), &written) == 0
                               ? static_cast<double>(written.st_size) / (1 << 20)
                               : 0;
  char line[256];
  std::snprintf(line, sizeof line, "%s: %s, %d x %d, %lld frames at %d a second (%.2f s), %.1f MiB",
                staged_.finalPath().c_str(), video::describe(format_.kind), format_.width,
                format_.height, static_cast<long long>(encoder_->frames()), format_.framesPerSecond,
                static_cast<double>(encoder_->frames()) / format_.framesPerSecond, mebibytes);
  summary_ = line;
}

}  // namespace vemu::capture
