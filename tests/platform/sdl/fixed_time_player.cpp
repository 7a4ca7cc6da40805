// vemu as it plays in a window, with the time of day fixed at the virtual host's, so that a
// test can compare what the window shows with what vemu-capture records at the same moment.
#include <iostream>
#include <string_view>

#include "app/player/player.h"
#include "app/program/stop_signals.h"
#include "platform/look/look.h"

// With --look LOOK, in that look; sharp otherwise, the colour numbers' own pixels.
int main(int argc, char** argv) {
  vemu::Look look = vemu::Look::sharp;
  if (argc == 3 && std::string_view(argv[1]) == "--look") {
    if (const auto named = vemu::lookNamed(argv[2])) look = *named;
  }
  vemu::catchStopSignals();
  vemu::PlayOptions options;
  options.host.timeOfDay = vemu::nominalTimeOfDay;
  try {
    vemu::SdlWindow window(look);
    return vemu::playInWindow(window, options);
  } catch (const vemu::WindowError& e) {
    std::cerr << "fixed_time_player: cannot open a window: " << e.what() << '\n';
    return 1;
  }
}
