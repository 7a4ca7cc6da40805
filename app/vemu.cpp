// vemu: plays the intro in a window (see app/player/player.h).
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/player/player.h"
#include "app/program/command_line.h"
#include "app/program/stop_signals.h"
#include "platform/look/look.h"
#include "platform/sdl/window.h"
#include "screen/errors.h"
#include "version.h"

namespace {

constexpr const char* usage =
    "usage: vemu [--fullscreen] [--look crt|sharp] [--screenshot-dir DIR] [-h | --help]\n"
    "            [--version]\n"
    "Plays the intro in a window.\n"
    "\n"
    "  --fullscreen          start in fullscreen\n"
    "  --look L              crt (default): the period monitor's scanlines, where the window\n"
    "                        has at least 3 screen pixels a line (sharp below); sharp: square\n"
    "                        pixels\n"
    "  --screenshot-dir DIR  save screenshots in DIR, made when needed\n"
    "  -h, --help            this text\n"
    "  --version             the version, the copyright and the licence\n"
    "\n"
    "Keys:\n"
    "  Space, P              pause and resume\n"
    "  . (full stop)         while paused, one display refresh (1/60 s) on\n"
    "  F12                   save a screenshot, vemu-NNNN.png in VEMU of the pictures\n"
    "                        folder (XDG_PICTURES_DIR) or in --screenshot-dir: the picture's\n"
    "                        exact pixels, 1600 x 1200 in the 16 colours\n"
    "  Shift+F12             save what the window shows, at its size and in its look (RGB)\n"
    "  C                     the other look, crt or sharp\n"
    "  Alt+Enter, F11        fullscreen on and off\n"
    "  Esc, Q                quit\n";

struct Command {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  vemu::Look look = vemu::Look::crt;
  std::string screenshotFolder;  // empty: the pictures folder's
};

// Reads the command line into `command`; the status to exit with when it is wrong.
std::optional<int> parseCommand(int argc, char** argv, Command& command) {
  vemu::CommandLine line;
  line.flag("-h,--help", [&command] { command.help = true; })
      .flag("--version", [&command] { command.version = true; })
      .flag("--fullscreen", [&command] { command.fullscreen = true; })
      .option("--look", "crt or sharp",
              [&command](const std::string& value) {
                const auto look = vemu::lookNamed(value);
                if (look) command.look = *look;
                return look.has_value();
              })
      .option("--screenshot-dir", "a folder", [&command](const std::string& folder) {
        command.screenshotFolder = folder;
        return true;
      });
  try {
    line.parse(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const vemu::Refusal& refusal) {
    return vemu::refuseArguments("vemu", refusal.what(), usage);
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
    window.emplace(command.look);
  } catch (const vemu::WindowError& e) {
    std::cerr << "vemu: cannot open a window: " << e.what() << '\n';
    return vemu::failureStatus;
  }
  if (command.fullscreen) window->setFullscreen(true);
  const std::string screenshotFolder =
      command.screenshotFolder.empty() ? vemu::defaultScreenshotFolder() : command.screenshotFolder;
  return vemu::playInWindow(*window, {}, screenshotFolder);
}
