#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/capture/options.h"

namespace vemu::capture {

struct CaptureResult {
  // 0: every output is in place; 1: the intro or an output failed; 2: an output cannot be
  // written at all; 128 + N: stopped by signal N. Outputs are in place only with 0.
  int status = 0;
  std::string message;
  std::int64_t duration = 0;         // the run's virtual nanoseconds
  std::vector<std::string> written;  // once in place: a line on each output that has one
};

// Runs the intro once on the virtual host and records what the options ask for. A non-zero
// stopSignal (set from a signal handler) ends the capture at the next refresh. The progress
// bar, when asked for, goes to `progress`.
CaptureResult runCapture(const CaptureOptions& options, const std::atomic<int>& stopSignal,
                         std::FILE* progress = nullptr);

}  // namespace vemu::capture
