#pragma once

#include <string>
#include <vector>

#include "platform/virtual/virtual_host.h"

namespace vemu::capture {

// What one run of vemu-capture records, and how. Empty paths ask for nothing.
struct CaptureOptions {
  std::string gif;
  std::string pngFrames;
  std::string raw;  // "-": standard output
  std::string stills;
  std::string scenePages;
  std::string fontSheet;

  VirtualHostOptions host;
  bool localTimeOfDay = false;  // --time-of-day now: the clock's, read when the run starts
  int scale = 1;
  bool aspect = false;

  bool anyOutput() const;
  int frameWidth() const;
  int frameHeight() const;
};

struct ParsedArguments {
  enum class Action { capture, help, version, fail };
  Action action = Action::capture;
  CaptureOptions options;
  std::string error;  // what is wrong, for Action::fail
};

// Reads the command line after the program's name. Options take their value as the next
// argument or after "=".
ParsedArguments parseArguments(const std::vector<std::string>& arguments);

// HH:MM:SS or HH:MM:SS.cc; false when it is not a time of day.
bool parseTimeOfDay(const std::string& text, TimeOfDay& time);

// The --help text.
std::string usage();

}  // namespace vemu::capture
