// vemu: plays the intro in a window (see app/player.h).
#include <CLI/CLI.hpp>
#include <iostream>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "app/player.h"
#include "app/stop_signals.h"
#include "platform/sdl/window.h"
#include "screen/errors.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "usage: vemu [--fullscreen | --help | --version]\n"
    "Plays the intro in a window.\n"
    "\n"
    "  --fullscreen    start in fullscreen\n"
    "  --help          this text\n"
    "  --version       the program's version\n"
    "\n"
    "Keys:\n"
    "  Space, P        pause and resume\n"
    "  . (full stop)   while paused, one display refresh (1/60 s) on\n"
    "  F12             save a screenshot, vemu-NNNN.png in VEMU of the pictures folder\n"
    "  Alt+Enter, F11  fullscreen on and off\n"
    "  Esc, Q          quit\n";

struct Command {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
};

int fail(const std::string& what) {
  std::cerr << "vemu: " << what << '\n' << usage;
  return 2;
}

// What --help or --version was given with, which they take none of.
std::string besides(std::string_view flag, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    if (argv[i] != flag) return argv[i];
  }
  return {};
}

// Reads the command line into `command`; the status to exit with when it is wrong.
std::optional<int> parseCommand(int argc, char** argv, Command& command) {
  CLI::App app("Plays the intro in a window.", "vemu");
  app.set_help_flag();  // the usage above instead of the generated one
  app.allow_extras();   // told apart below as unknown options and unexpected arguments
  for (auto [name, flag] :
       {std::pair{"--help", &command.help}, std::pair{"--version", &command.version},
        std::pair{"--fullscreen", &command.fullscreen}}) {
    app.add_flag(name, *flag)->disable_flag_override();  // no --fullscreen=no
  }
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  if (command.help || command.version) {
    const std::string_view flag = command.help ? "--help" : "--version";
    if (const std::string other = besides(flag, argc, argv); !other.empty()) {
      return fail(std::string(flag) + " takes no arguments, not " + other);
    }
    return std::nullopt;
  }
  if (const auto extras = app.remaining(); !extras.empty()) {
    const std::string& first = extras.front();
    return fail((first.starts_with('-') ? "unknown option " : "unexpected argument ") + first);
  }
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  if (const auto status = parseCommand(argc, argv, command)) return *status;
  if (command.help) {
    std::cout << usage;
    return 0;
  }
  if (command.version) {
    std::cout << "vemu " << VEMU_VERSION << '\n' << VEMU_COPYRIGHT_NOTICE;
    return 0;
  }
  vemu::catchStopSignals();
  std::optional<vemu::SdlWindow> window;
  try {
    window.emplace();
  } catch (const vemu::WindowError& e) {
    std::cerr << "vemu: cannot open a window: " << e.what() << '\n';
    return vemu::failureStatus;
  }
  if (command.fullscreen) window->setFullscreen(true);
  return vemu::playInWindow(*window);
}
