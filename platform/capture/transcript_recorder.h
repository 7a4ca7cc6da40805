#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/cue_finder.h"
#include "platform/capture/staged_path.h"

namespace vemu::capture {

// The words of the run as they show (see CueFinder), as a WebVTT file.
class TranscriptRecorder : public CueFinder {
 public:
  explicit TranscriptRecorder(const std::string& path);

  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  std::string summary_;
};

// Period time as a WebVTT timestamp, to the millisecond: "00:01:02.250".
std::string vttTime(std::int64_t nanoseconds);
// The cues as a WebVTT file.
std::string webVtt(const std::vector<Cue>& cues);

}  // namespace vemu::capture
