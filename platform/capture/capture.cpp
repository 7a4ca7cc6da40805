#include "platform/capture/capture.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "driver/intro.h"
#include "platform/capture/capture_host.h"
#include "platform/capture/flash_recorder.h"
#include "platform/capture/frame_recorders.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/page_recorders.h"
#include "platform/capture/video_recorder.h"
#include "platform/period/local_time.h"
#include "platform/png/output_error.h"
#include "screen/errors.h"

namespace vemu::capture {

namespace {

constexpr int unwritableStatus = 2;

// crt asked for frames too small for it: they are sharp, and the user should know.
void warnOfSharpFrames(const CaptureOptions& o, const Geometry& geometry) {
  const bool frames = !o.pngFrames.empty() || !o.raw.empty();
  if (!frames || o.look != Look::crt || frameLook(o.look, geometry) == Look::crt) return;
  std::fprintf(stderr,
               "vemu-capture: frames of %d rows are too small for --look crt (it needs 3 rows a "
               "line, at least --scale 3): they are sharp\n",
               geometry.height());
}

// Every output asked for, each already staged under its temporary name; a FIFO's wait for its
// reader is told on `terminal`.
std::vector<std::unique_ptr<Recorder>> stageOutputs(const CaptureOptions& o,
                                                    const std::atomic<int>& stopSignal,
                                                    std::FILE* terminal) {
  const Geometry geometry(o.scale, o.aspect);
  warnOfSharpFrames(o, geometry);
  std::vector<std::unique_ptr<Recorder>> recorders;
  if (!o.gif.empty()) recorders.push_back(std::make_unique<GifRecorder>(o.gif, geometry, terminal));
  if (!o.pngFrames.empty()) {
    recorders.push_back(
        std::make_unique<PngFrameRecorder>(o.pngFrames, geometry, o.look, o.frameMask()));
  }
  if (!o.raw.empty())
    recorders.push_back(std::make_unique<RawRecorder>(o.raw, geometry, stopSignal, terminal, o.look,
                                                      o.frameMask()));
  if (!o.stills.empty()) {
    recorders.push_back(std::make_unique<StillsRecorder>(o.stills, geometry));
  }
  if (!o.scenePages.empty()) {
    recorders.push_back(std::make_unique<ScenePagesRecorder>(o.scenePages));
  }
  if (!o.fontSheet.empty())
    recorders.push_back(std::make_unique<FontSheetRecorder>(o.fontSheet, terminal));
  if (!o.flashReport.empty()) {
    recorders.push_back(std::make_unique<FlashReportRecorder>(
        o.flashReport, flash::Viewing{o.speed, o.flashLook(), o.host.refreshHz}));
  }
  if (!o.video.empty()) {
    recorders.push_back(std::make_unique<VideoRecorder>(
        o.video, *video::videoKindFor(o.video), Geometry(o.videoScale(), o.videoAspect()),
        o.videoLook(), o.videoMask(), o.host.refreshHz));
  }
  return recorders;
}

std::vector<StagedPath*> outputsOf(const std::vector<std::unique_ptr<Recorder>>& recorders) {
  std::vector<StagedPath*> outputs;
  for (const auto& r : recorders) {
    if (StagedPath* output = r->output()) outputs.push_back(output);
  }
  return outputs;
}

CaptureResult stopped(int signal, std::int64_t duration) {
  return CaptureResult{128 + signal, {}, duration, {}};
}

}  // namespace

bool CaptureOptions::anyOutput() const {
  return !(gif.empty() && pngFrames.empty() && raw.empty() && stills.empty() &&
           scenePages.empty() && fontSheet.empty() && video.empty() && flashReport.empty());
}

int CaptureOptions::frameWidth() const {
  return 320 * scale;
}

int CaptureOptions::frameHeight() const {
  return (aspect ? 240 : 200) * scale;
}

CaptureResult runCapture(const CaptureOptions& options, const std::atomic<int>& stopSignal,
                         std::FILE* progress) {
  std::vector<std::unique_ptr<Recorder>> recorders;
  try {
    recorders = stageOutputs(options, stopSignal, progress);
    // Once more with every temporary name in place: one output may stand in another's way.
    for (const StagedPath* output : outputsOf(recorders)) output->check();
  } catch (const OutputError& error) {
    // Opening a FIFO waits for its reader; a stop signal ends the wait.
    if (const int signal = stopSignal.load()) return stopped(signal, 0);
    return CaptureResult{unwritableStatus, error.what(), 0, {}};
  }
  std::vector<Recorder*> observers;
  for (const auto& r : recorders) observers.push_back(r.get());

  VirtualHostOptions hostOptions = options.host;
  if (options.localTimeOfDay) hostOptions.timeOfDay = localTimeOfDay();
  std::optional<ProgressBar> bar;
  if (progress) bar.emplace(progress);

  const auto atRefresh = [&](std::int64_t t) {
    return t == PeriodTime::never
               ? t
               : refreshTime(firstRefreshFrom(t, hostOptions.refreshHz), hostOptions.refreshHz);
  };
  const RecordedPart range{atRefresh(options.from), atRefresh(options.to)};
  CaptureHost host(hostOptions, std::move(observers), stopSignal, bar ? &*bar : nullptr, range);
  Intro intro(host, &host);
  Outcome outcome;
  try {
    host.begin();
    outcome = intro.run();
  } catch (const ProgramEnd&) {
    // The first picture failed before the intro started; the host has the reason.
  }
  const std::int64_t duration = host.recorded();
  if (bar) bar->finish(duration, static_cast<int>(host.scenes().size()));
  if (host.stoppedBy()) return stopped(host.stoppedBy(), duration);
  if (!host.failure().empty()) return CaptureResult{failureStatus, host.failure(), duration, {}};
  if (!host.rangeEnded() && (outcome.status != 0 || !host.programEnded())) {
    const std::string message =
        outcome.message.empty() ? "the intro ended with status " + std::to_string(outcome.status)
                                : outcome.message;
    return CaptureResult{outcome.status ? outcome.status : failureStatus, message, duration, {}};
  }
  try {
    for (const auto& r : recorders) r->finish(duration, host.scenes());
    if (const int signal = stopSignal.load()) return stopped(signal, duration);
    commitAll(outputsOf(recorders));
  } catch (const OutputError& error) {
    return CaptureResult{failureStatus, error.what(), duration, {}};
  }
  CaptureResult done{0, {}, duration, {}};
  for (const auto& r : recorders) {
    if (const std::string line = r->summary(); !line.empty()) done.written.push_back(line);
  }
  return done;
}

}  // namespace vemu::capture
