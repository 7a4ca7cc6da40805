// vemu as it plays in a window, with the time of day fixed at the virtual host's, so that a
// test can compare what the window shows with what vemu-capture records at the same moment.
#include <iostream>

#include "app/player/player.h"
#include "app/program/stop_signals.h"

int main() {
  vemu::catchStopSignals();
  vemu::PlayOptions options;
  options.host.timeOfDay = vemu::nominalTimeOfDay;
  try {
    vemu::SdlWindow window;
    return vemu::playInWindow(window, options);
  } catch (const vemu::WindowError& e) {
    std::cerr << "fixed_time_player: cannot open a window: " << e.what() << '\n';
    return 1;
  }
}
