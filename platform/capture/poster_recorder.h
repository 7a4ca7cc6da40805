#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/look/look.h"

namespace vemu::capture {

// One still of what the window shows, as an RGB PNG of any size: the 4:3 picture in a look,
// centred on black. By default it is the title word once its last stroke is drawn: the picture
// at the first wait after the last of the strokes the run draws before any other wait.
class PosterRecorder : public Recorder {
 public:
  // `at`: the moment of the still, in the recorded part's time; none for the title word.
  PosterRecorder(const std::string& path, std::optional<std::int64_t> at, Size size, Look look);

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  bool wantsOperations() const override { return !at_.has_value(); }
  void operation(const Operation& operation, std::int64_t time) override;
  void waitStarts(const WaitStart& wait) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  std::optional<std::int64_t> at_;
  Size size_;
  Look look_;
  // The title: strokes drawn since the last wait, and whether a wait without strokes has ended
  // the run of them.
  bool strokesDrawn_ = false;
  bool titleDone_ = false;
  std::optional<Picture> still_;
  std::string summary_;
};

// The poster in a look at `size`: the 4:3 picture centred on black, as RGB bytes row by row.
std::vector<std::uint8_t> posterPixels(const Picture& picture, Look look, Size size);

}  // namespace vemu::capture
