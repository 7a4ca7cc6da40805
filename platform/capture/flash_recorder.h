#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/capture/recorder.h"
#include "platform/capture/staged_path.h"
#include "platform/flash/viewing.h"

namespace vemu::capture {

// The run's flashes as a viewer sees them at a speed and in a look, as a JSON report: the light
// and geometry it assumes, the verdict, for every second the general and red flashes with the
// area that flashed and the pixels that changed too often, and the stripes that stood.
class FlashReportRecorder : public Recorder {
 public:
  FlashReportRecorder(const std::string& path, flash::Viewing viewing);

  bool wantsPictures() const override { return true; }
  void picture(const Picture& picture, std::int64_t time, bool changed) override;
  void finish(std::int64_t time, const std::vector<std::string>& scenes) override;
  StagedPath* output() override { return &staged_; }
  std::string summary() const override { return summary_; }

 private:
  StagedPath staged_;
  flash::Viewing viewing_;
  std::unique_ptr<flash::ViewedRun> run_;
  std::string summary_;
};

}  // namespace vemu::capture
