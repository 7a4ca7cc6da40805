// vemu as it plays in a window, with the time of day fixed at the virtual host's, so that a
// test can compare what the window shows with what vemu-capture records at the same moment.
#include <iostream>
#include <string_view>

#include "app/player/player.h"
#include "app/program/stop_signals.h"
#include "platform/look/look.h"

// With --look LOOK, in that look; sharp otherwise, the colour numbers' own pixels. With
// --paused, it waits for Space before the intro starts, so that a test knows when it does.
int main(int argc, char** argv) {
  vemu::Look look = vemu::Look::sharp;
  vemu::PlayOptions options;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--look" && i + 1 < argc) {
      if (const auto named = vemu::lookNamed(argv[++i])) look = *named;
    } else if (arg == "--paused") {
      options.host.paused = true;
    } else {
      std::cerr << "fixed_time_player: unknown argument " << arg << '\n';
      return 2;
    }
  }
  vemu::catchStopSignals();
  options.host.timeOfDay = vemu::nominalTimeOfDay;
  try {
    vemu::SdlWindow window(look);
    return vemu::playInWindow(window, options);
  } catch (const vemu::WindowError& e) {
    std::cerr << "fixed_time_player: cannot open a window: " << e.what() << '\n';
    return 1;
  }
}
