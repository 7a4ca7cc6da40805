// vemu: plays the intro in a window (see app/player.h).
#include <iostream>
#include <optional>
#include <string_view>

#include "app/player.h"
#include "app/stop_signals.h"
#include "platform/live/sdl_window.h"
#include "screen/errors.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "usage: vemu [--help | --version]\n"
    "Plays the intro in a window; Alt+Enter or F11 toggles fullscreen.\n";

// The status for the command line, or nothing when the intro is to play.
std::optional<int> handleArguments(int argc, char** argv) {
  if (argc == 1) return std::nullopt;
  const std::string_view arg = argv[1];
  if (argc == 2 && arg == "--help") {
    std::cout << usage;
    return 0;
  }
  if (argc == 2 && arg == "--version") {
    std::cout << "vemu " << VEMU_VERSION << '\n';
    return 0;
  }
  if (argc > 2 && (arg == "--help" || arg == "--version")) {
    std::cerr << "vemu: " << arg << " takes no arguments, not " << argv[2] << '\n';
  } else if (arg.starts_with('-')) {
    std::cerr << "vemu: unknown option " << arg << '\n';
  } else {
    std::cerr << "vemu: unexpected argument " << arg << '\n';
  }
  std::cerr << usage;
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  if (const auto status = handleArguments(argc, argv)) return *status;
  vemu::catchStopSignals();
  std::optional<vemu::SdlWindow> window;
  try {
    window.emplace();
  } catch (const vemu::WindowError& e) {
    std::cerr << "vemu: cannot open a window: " << e.what() << '\n';
    return vemu::failureStatus;
  }
  return vemu::playInWindow(*window);
}
