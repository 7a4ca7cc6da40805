#pragma once

#include <string>
#include <vector>

#include "platform/capture/capture.h"
#include "platform/period/local_time.h"
#include "platform/virtual/virtual_host.h"

namespace vemu::capture {

struct ParsedArguments {
  enum class Action { capture, help, version, fail };
  Action action = Action::capture;
  CaptureOptions options;
  std::string error;     // what is wrong, for Action::fail
  std::string from, to;  // as given: --from and --to, read once the time of day is known
};

// Reads the command line after the program's name, by the rule of app/program/command_line.h.
// "-" is standard output for an output that is one file (--gif, --raw, --font-sheet), and for
// at most one of them; a directory output refuses it.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// HH:MM:SS or HH:MM:SS.cc, as vemu reads it too.
using vemu::parseTimeOfDay;

// The --help text.
std::string usage();

}  // namespace vemu::capture
