#pragma once

#include "platform/virtual/virtual_host.h"
#include "screen/screen.h"

namespace vemu::fuzz {

// One screen kept for a whole fuzzing run and put back into its starting state for every
// input. A new Screen per input costs a fresh 512 KB display (page faults and two clears of all
// pages under the sanitizers); a reset costs one clear.
class ReusedScreen {
 public:
  ReusedScreen() = default;
  ReusedScreen(const ReusedScreen&) = delete;
  ReusedScreen& operator=(const ReusedScreen&) = delete;

  // The state of a new Screen (the start-up text screen), or of one right after the graphics
  // mode has been selected. Stops with a finding when the reset leaves anything behind, since
  // every later input would then depend on the ones before it.
  Screen& reset(bool graphics);

 private:
  // The program's end is the only way back to the text screen.
  struct Resettable : Screen {
    using Screen::Screen;
    using Screen::showTextScreen;
  };

  VirtualHost host_;
  Resettable screen_{host_};
};

}  // namespace vemu::fuzz
