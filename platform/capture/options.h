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
  std::string video;  // its kind by its extension
  bool lossless = false;
  std::string flashReport;

  VirtualHostOptions host;
  bool localTimeOfDay = false;  // --time-of-day now: the clock's, read when the run starts
  int scale = 1;
  bool aspect = false;
  bool scaleOrAspectGiven = false;  // video is 4:3 at 1600 x 1200 unless they say otherwise

  bool anyOutput() const;
  int frameWidth() const;
  int frameHeight() const;
  // What the video shows: as frames when --scale or --aspect is given, else as the window.
  int videoScale() const { return scaleOrAspectGiven ? scale : 5; }
  bool videoAspect() const { return scaleOrAspectGiven ? aspect : true; }
};

struct ParsedArguments {
  enum class Action { capture, help, fail };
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
