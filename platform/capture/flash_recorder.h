#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/flash/flash_analyser.h"

namespace vemu::capture {

// The run's flashes as a JSON report: the geometry it assumes, the verdict, and for every second
// the general and red flashes with the area that flashed.
class FlashReportRecorder : public Recorder {
 public:
  explicit FlashReportRecorder(const std::string& path);

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  std::unique_ptr<flash::FlashAnalyser> analyser_ = std::make_unique<flash::FlashAnalyser>();
  std::string summary_;
  bool started_ = false;
};

}  // namespace vemu::capture
