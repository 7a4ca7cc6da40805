#pragma once

#include <atomic>
#include <cstdint>
#include <string>

#include "platform/virtual/virtual_host.h"

namespace vemu::capture {

// What one capture records, and how. Empty paths ask for nothing; "-" is standard output for
// the outputs that are one file.
struct CaptureOptions {
  std::string gif;
  std::string pngFrames;
  std::string raw;
  std::string stills;
  std::string scenePages;
  std::string fontSheet;

  VirtualHostOptions host;
  bool localTimeOfDay = false;  // the clock's time of day, read when the run starts
  // The part of the run recorded, in period time, each end taken to the refresh at or after
  // it: times in the outputs count from `from`, and the capture is complete at `to`.
  std::int64_t from = 0;
  std::int64_t to = PeriodTime::never;
  int scale = 1;
  bool aspect = false;

  bool anyOutput() const;
  int frameWidth() const;
  int frameHeight() const;
};

struct CaptureResult {
  // 0: every output is in place; 1: the intro or an output failed; 2: an output cannot be
  // written at all; 128 + N: stopped by signal N. Outputs are in place only with 0.
  int status = 0;
  std::string message;
  std::int64_t duration = 0;  // the run's virtual nanoseconds
};

// Runs the intro once on the virtual host and records what the options ask for. A non-zero
// stopSignal (set from a signal handler) ends the capture at the next refresh. The progress
// bar and a FIFO's wait for its reader, when asked for, go to `progress`, a terminal.
CaptureResult runCapture(const CaptureOptions& options, const std::atomic<int>& stopSignal,
                         std::FILE* progress = nullptr);

}  // namespace vemu::capture
