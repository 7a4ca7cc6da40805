#pragma once

#include <optional>
#include <string>

#include "app/player/screenshot.h"
#include "platform/live/live_host.h"
#include "platform/moments/moments.h"
#include "platform/sdl/window.h"

namespace vemu {

struct PlayOptions {
  // The time of day is read from the local clock once, before the intro starts, when empty.
  LiveHostOptions host;
  bool loop = false;  // start over at the end instead of closing
  std::string screenshotFolder = defaultScreenshotFolder();  // where F12 saves
  // The run's moments, when the caller has them already (for the scenes' run played once).
  std::optional<Moments> moments;
};

// Plays the intro in `window`: the intro on a thread of its own, this thread presenting the
// display at every refresh until the intro ends (unless it loops), the user quits (the window
// closed, Esc or Q) or a stop signal arrives (see stop_signals.h). The keys pause and resume,
// step and seek a refresh, a second, ten seconds, a scene, change the speed and the loop and
// save a screenshot in the options' folder (see screenshot.h); a message over the picture
// tells of each for two seconds, and the title tells of the pause and the screenshot. Returns
// the exit status; a fatal error's message goes to stderr.
int playInWindow(SdlWindow& window, const PlayOptions& options = {});

}  // namespace vemu
