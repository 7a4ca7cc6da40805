#pragma once

#include <atomic>
#include <cstdio>
#include <memory>
#include <span>
#include <string>

#include "platform/capture/capture.h"
#include "platform/capture/recorder.h"

namespace vemu::capture {

// What an output's value names.
enum class Destination {
  stream,     // a file, a device or a FIFO written as the run goes, or "-" for standard output
  file,       // a file, read back and rewritten while it is made: never standard output
  directory,  // a directory that does not exist yet or is empty: never standard output
};

// What a recorder is made from.
struct RecorderSetup {
  const CaptureOptions& options;
  const std::atomic<int>& stopSignal;
  std::FILE* terminal;  // where a FIFO's wait for its reader is told; null for nowhere
};

// One output of vemu-capture, the one place that names it: the command line takes its option,
// the usage lists it, the options are checked for it, the capture makes its recorder, and the
// tests hold the manual page and the fuzz target to it. Adding an output is a row and a
// recorder.
struct Output {
  const char* option;  // "--gif"
  const char* value;   // FILE or DIR, as the usage names the value
  Destination destination;
  std::string CaptureOptions::*path;  // empty when the output is not asked for
  const char* usage;                  // what it writes, the usage's lines joined by '\n'
  // What is wrong with the other options for this output, when it is asked for; empty for
  // nothing.
  std::string (*check)(const CaptureOptions&);
  std::unique_ptr<Recorder> (*make)(const RecorderSetup&);
};

// Every output, in the usage's order.
std::span<const Output> outputs();

// What the command line says a destination needs, in "--gif needs NEEDS, not 'VALUE'".
const char* destinationNeeds(Destination destination);

}  // namespace vemu::capture
