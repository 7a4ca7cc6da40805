#pragma once

#include <string>

#include "app/player/screenshot.h"
#include "platform/live/live_host.h"
#include "platform/sdl/window.h"

namespace vemu {

// Plays the intro in `window`: the intro on a thread of its own, this thread presenting the
// display at every refresh until the intro ends, the user quits (the window closed, Esc or Q)
// or a stop signal arrives (see stop_signals.h). Space or P pauses and resumes, "." steps a
// refresh while paused, F12 saves a screenshot in `screenshotFolder` (see screenshot.h); the
// title tells of the pause and the screenshot. Returns the exit status; a fatal error's
// message goes to stderr.
int playInWindow(SdlWindow& window, const LiveHostOptions& options = {},
                 const std::string& screenshotFolder = defaultScreenshotFolder());

}  // namespace vemu
