#include "platform/capture/capture.h"

#include <cstdio>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

#include "driver/intro.h"
#include "platform/capture/capture_host.h"
#include "platform/capture/frame_recorders.h"
#include "platform/capture/outputs.h"
#include "platform/moments/moments.h"
#include "platform/output_error/output_error.h"
#include "screen/errors.h"

namespace vemu::capture {

namespace {

constexpr int unwritableStatus = 2;

// crt asked for frames too small for it: they are sharp, and the user should know.
void warnOfSharpFrames(const CaptureOptions& o, const ImageGeometry& geometry) {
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
  warnOfSharpFrames(o, ImageGeometry(o.scale, o.aspect));
  std::vector<std::unique_ptr<Recorder>> recorders;
  const RecorderSetup setup{o, stopSignal, terminal};
  for (const Output& output : outputs()) {
    if (!(o.*output.path).empty()) recorders.push_back(output.make(setup));
  }
  return recorders;
}

std::vector<StagedPath*> outputsOf(const std::vector<std::unique_ptr<Recorder>>& recorders) {
  std::vector<StagedPath*> outputs;
  for (const auto& r : recorders) {
    // A recorder may have no staged path and return null; it still observes the run and is
    // finished, but takes no part in the checks or the commit.
    if (StagedPath* output = r->output()) outputs.push_back(output);
  }
  return outputs;
}

// Where the run ends at these options: the intro alone on the virtual host, a fraction of a
// second.
std::int64_t runEnd(const VirtualHostOptions& options) {
  VirtualHost host(options);
  Intro(host).run();
  return host.now();
}

// Why the part of the run asked for, from `from` to `to`, holds no refresh, or empty when it
// holds one: it starts at or past the run's end, or no refresh falls between its ends. The
// command line has refused a start past the end at the default options; these are the ends as
// this run has them, at its refresh rate and poll time. Only a part that starts after the run's
// start can be empty, and only then is the run played to find its end.
std::string emptyPart(const CaptureOptions& o, const RecordedPart& part) {
  if (part.from == 0) return {};
  const std::int64_t end = runEnd(o.host);
  const std::string length = "the intro lasts " + formatMoment(end) + " at these options";
  if (part.from >= end) {
    return "--from " + formatMoment(o.from) + " is past the end, its first refresh at " +
           formatMoment(part.from) + ": " + length;
  }
  if (part.to <= part.from) {
    return "--from " + formatMoment(o.from) + " --to " + formatMoment(o.to) +
           " holds no refresh of the " + std::to_string(o.host.refreshHz) + " Hz display (" +
           length + ")";
  }
  return {};
}

// Follows the shell's convention for a process ended by a signal: SIGINT, number 2, gives 130.
CaptureResult stopped(int signal, std::int64_t duration) {
  return CaptureResult{128 + signal, {}, duration, {}};
}

}  // namespace

bool CaptureOptions::anyOutput() const {
  for (const Output& output : outputs()) {
    if (!(this->*output.path).empty()) return true;
  }
  return false;
}

RecordedPart recordedPart(const CaptureOptions& options) {
  const int hz = options.host.refreshHz;
  const auto atRefresh = [&](std::int64_t t) {
    return t == PeriodTime::never ? t : periodTimeOfRefresh(firstRefreshFrom(t, hz), hz);
  };
  return {atRefresh(options.from), atRefresh(options.to)};
}

CaptureResult runCapture(const CaptureOptions& options, const std::atomic<int>& stopSignal,
                         std::FILE* progress) {
  const VirtualHostOptions& hostOptions = options.host;
  const RecordedPart range = recordedPart(options);
  if (const std::string why = emptyPart(options, range); !why.empty()) {
    return CaptureResult{unwritableStatus, why, 0, {}};
  }
  if (options.posterAt) {
    if (const std::int64_t end = runEnd(options.host); *options.posterAt >= end) {
      return CaptureResult{unwritableStatus,
                           "no poster at " + formatMoment(*options.posterAt) +
                               ": the intro lasts " + formatMoment(end),
                           0,
                           {}};
    }
  }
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

  std::optional<ProgressBar> bar;
  if (progress) bar.emplace(progress);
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
