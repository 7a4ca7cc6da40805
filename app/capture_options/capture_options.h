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
  std::string error;  // what is wrong, for Action::fail
  // As given: --from, --to and --at, read once the time of day is known.
  std::string from, to, at;
};

// Reads the command line after the program's name, by the rule of app/program/command_line.h.
// "--time-of-day now" reads the clock here, once: the range and the run both take that time.
// "-" is standard output for an output that is one file (--gif, --raw, --font-sheet), and for
// at most one of them; a directory output refuses it.
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// Every option name the command line takes, as parseArguments reads them.
std::vector<std::string> optionNames();

// HH:MM:SS or HH:MM:SS.cc, as vemu reads it too.
using vemu::parseTimeOfDay;

// The --help text.
std::string usage();

}  // namespace vemu::capture
