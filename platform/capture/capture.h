#pragma once

#include <atomic>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/capture/capture_host.h"
#include "platform/look/look.h"
#include "platform/virtual/virtual_host.h"

namespace vemu::capture {

// What one capture records, and how. Each output's path is a row of outputs() (outputs.h); an
// empty path asks for nothing, "-" is standard output for the outputs that may take it.
struct CaptureOptions {
  std::string gif;
  std::string pngFrames;
  std::string raw;
  std::string stills;
  std::string scenePages;
  std::string fontSheet;
  std::string video;  // its kind by its extension
  bool lossless = false;
  std::string flashReport;
  std::string upload;  // an .mp4 for video sites, 3200 x 2400 sharp
  std::string chapters;
  std::string transcript;  // WebVTT
  std::string poster;
  // The poster's moment in period time (none: the title word once drawn) and its size.
  std::optional<std::int64_t> posterAt;
  Size posterSize{1600, 1200};
  bool posterSizeGiven = false;
  double speed = 1;  // of the flash report's viewer: 0.25 to 4
  bool speedGiven = false;

  VirtualHostOptions host;
  bool localTimeOfDay = false;  // host.timeOfDay was read from the clock, once
  // The part of the run recorded, in period time, each end taken to the refresh at or after
  // it: times in the outputs count from `from`, and the capture is complete at `to`.
  std::int64_t from = 0;
  std::int64_t to = PeriodTime::never;
  int scale = 1;
  bool aspect = false;
  Look look = Look::sharp;          // of PNG frames and raw video
  bool lookGiven = false;           // video has the window's crt look unless --look says
  bool scaleOrAspectGiven = false;  // video is 4:3 at 1600 x 1200 unless they say otherwise
  // The crt look's aperture mask: frames have it as the window does, video not (see CrtMask).
  std::optional<CrtMask> mask;

  bool anyOutput() const;
  // What the video shows: as frames when --scale or --aspect is given, else as the window.
  int videoScale() const { return scaleOrAspectGiven ? scale : 5; }
  bool videoAspect() const { return scaleOrAspectGiven ? aspect : true; }
  Look videoLook() const { return lookGiven ? look : Look::crt; }
  // The flash report sees what the window shows: the crt look unless --look says.
  Look flashLook() const { return videoLook(); }
  CrtMask frameMask() const { return mask.value_or(CrtMask::aperture); }
  CrtMask videoMask() const { return mask.value_or(CrtMask::none); }
};

// The part of the run the options record: each end at the refresh at or after it.
RecordedPart recordedPart(const CaptureOptions& options);

struct CaptureResult {
  // 0: every output is in place; 1: the intro or an output failed; 2: an output cannot be
  // written at all; 128 + N: stopped by signal N. Outputs are in place only with 0.
  int status = 0;
  std::string message;
  std::int64_t duration = 0;         // the run's virtual nanoseconds
  std::vector<std::string> written;  // once in place: a line on each output that has one
};

// Runs the intro once on the virtual host and records what the options ask for. A part of the
// run that holds no refresh (it starts past the end, or ends at the refresh it starts at) is
// refused with status 2 before any output is made. A non-zero
// stopSignal (set from a signal handler) ends the capture at the next refresh. The progress
// bar and a FIFO's wait for its reader, when asked for, go to `progress`, a terminal.
CaptureResult runCapture(const CaptureOptions& options, const std::atomic<int>& stopSignal,
                         std::FILE* progress = nullptr);

}  // namespace vemu::capture
