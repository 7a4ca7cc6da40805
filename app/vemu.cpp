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
    "usage: vemu [--fullscreen] [--screenshot-dir DIR] | -h | --help | --version\n"
    "Plays the intro in a window.\n"
    "\n"
    "  --fullscreen          start in fullscreen\n"
    "  --screenshot-dir DIR  save screenshots in DIR, made when needed\n"
    "  -h, --help            this text\n"
    "  --version             the version, the copyright and the licence\n"
    "\n"
    "Keys:\n"
    "  Space, P              pause and resume\n"
    "  . (full stop)         while paused, one display refresh (1/60 s) on\n"
    "  F12                   save a screenshot, vemu-NNNN.png in VEMU of the pictures\n"
    "                        folder (XDG_PICTURES_DIR) or in --screenshot-dir\n"
    "  Alt+Enter, F11        fullscreen on and off\n"
    "  Esc, Q                quit\n";

struct Command {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  std::string screenshotFolder;  // empty: the pictures folder's
};

int fail(const std::string& what) {
  std::cerr << "vemu: " << what << '\n' << usage;
  return 2;
}

// What --help (or -h) or --version was given with, which they take none of.
std::string besides(bool help, int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view argument = argv[i];
    if (help ? argument != "-h" && argument != "--help" : argument != "--version") return argv[i];
  }
  return {};
}

// Reads the command line into `command`; the status to exit with when it is wrong.
std::optional<int> parseCommand(int argc, char** argv, Command& command) {
  CLI::App app("Plays the intro in a window.", "vemu");
  app.set_help_flag();  // the usage above instead of the generated one
  app.allow_extras();   // told apart below as unknown options and unexpected arguments
  for (auto [name, flag] :
       {std::pair{"-h,--help", &command.help}, std::pair{"--version", &command.version},
        std::pair{"--fullscreen", &command.fullscreen}}) {
    app.add_flag(name, *flag)->disable_flag_override();  // no --fullscreen=no
  }
  app.add_option("--screenshot-dir", command.screenshotFolder);
  try {
    app.parse(argc, argv);
  } catch (const CLI::ParseError& e) {
    return fail(e.what());
  }
  if (command.help || command.version) {
    const std::string_view flag = command.help ? "--help" : "--version";
    if (const std::string other = besides(command.help, argc, argv); !other.empty()) {
      return fail(std::string(flag) + " takes no arguments, not " + other);
    }
    return std::nullopt;
  }
  if (const auto extras = app.remaining(); !extras.empty()) {
    const std::string& first = extras.front();
    return fail((first.starts_with('-') ? "unknown option " : "unexpected argument ") + first);
  }
  if (app.count("--screenshot-dir") && command.screenshotFolder.empty()) {
    return fail("--screenshot-dir needs a folder");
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
  const std::string screenshotFolder =
      command.screenshotFolder.empty() ? vemu::defaultScreenshotFolder() : command.screenshotFolder;
  return vemu::playInWindow(*window, {}, screenshotFolder);
}
