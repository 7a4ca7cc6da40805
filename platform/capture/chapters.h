#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/moments/scene_table.h"
#include "platform/video/video_encoder.h"

namespace vemu::capture {

// The scenes within the part of the run from `from` to `to` (period time, each a refresh), as
// chapters in the part's time, named as the scene table names them: each from its scene's first
// refresh in the part to the next one's, the last to the part's end or the
// refresh at or after the run's.
std::vector<video::Chapter> sceneChapters(const std::vector<SceneSpan>& scenes, std::int64_t from,
                                          std::int64_t to, int refreshHz);
// The same for a capture's options: the scenes of its run, within its part.
std::vector<video::Chapter> sceneChapters(const CaptureOptions& options);

// Video sites read chapters from a description as lines of a start ("0:00", "1:02") and a title:
// the first at 0:00 and each at least ten seconds long, by the starts as written (whole seconds).
inline constexpr int descriptionChapterSeconds = 10;
// The chapters merged to that rule: a chapter too short takes in the ones after it (their titles
// joined by " / "), and the last, when too short, joins the one before. Empty when the whole
// lasts less than ten seconds.
std::vector<video::Chapter> descriptionChapters(const std::vector<video::Chapter>& chapters);
// The lines of a description: "0:16 proverbs-and-banner / bouncing-ball".
std::string descriptionText(const std::vector<video::Chapter>& chapters);

// The scenes as chapters for a video's description (see descriptionChapters), as a text file.
class ChaptersRecorder : public Recorder {
 public:
  ChaptersRecorder(const std::string& path, std::vector<video::Chapter> chapters);

  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  std::vector<video::Chapter> chapters_;
  std::string summary_;
};

}  // namespace vemu::capture
