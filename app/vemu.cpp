// vemu: plays the intro in a window (see app/player/player.h).
#include <cstdio>
#include <iostream>
#include <optional>
#include <string>
#include <vector>

#include "app/player/player.h"
#include "app/program/command_line.h"
#include "app/program/numbers.h"
#include "app/program/stop_signals.h"
#include "platform/look/look.h"
#include "platform/moments/moments.h"
#include "platform/period/local_time.h"
#include "platform/sdl/window.h"
#include "screen/errors.h"
#include "version.h"

namespace {

std::string usage() {
  return std::string(
             "usage: vemu [OPTION]...\n"
             "Plays the intro in a window.\n"
             "\n"
             "  --fullscreen          start in fullscreen\n"
             "  --look L              how the window shows the picture (default crt; sharp\n"
             "                        where the one asked for does not fit):\n") +
         vemu::lookUsage(26) +
         "  --screenshot-dir DIR  save screenshots in DIR, made when needed\n"
         "  --start T             start at T: seconds, m:ss.fff or a scene's name (--list-scenes)\n"
         "  --speed X             play X times as fast, 0.25 to 4 (default 1)\n"
         "  --loop                start over at the end instead of closing\n"
         "  --paused              start paused\n"
         "  --time-of-day T       the time of day that seeds the random numbers: HH:MM:SS.cc, or "
         "now\n"
         "                        (the default: the local clock's)\n"
         "  --list-scenes         the scenes with their start and length, and exit\n"
         "  -h, --help            this text\n"
         "  --version             the version, the copyright and the licence\n"
         "\n"
         "Keys (? shows them over the picture):\n"
         "  Space, P              pause and resume; so does a click\n"
         "  . (full stop)         while paused, one display refresh (1/60 s) on\n"
         "  , (comma)             while paused, one display refresh back\n"
         "  Left, Right           one second back, on; so does the mouse wheel\n"
         "  Shift+Left, Shift+Right  ten seconds back, on\n"
         "  Page Up, Page Down    the start of this (or the previous) scene, of the next\n"
         "  Home, End             the start, the last refresh\n"
         "  [, ]                  slower, faster: 0.25, 0.5, 1, 2, 4 times\n"
         "  L                     loop on and off\n"
         "  C                     the next look, after the last the first\n"
         "  F, Alt+Enter, F11     fullscreen on and off; so does a double-click\n"
         "  F12                   save a screenshot, vemu-NNNN.png in VEMU of the pictures\n"
         "                        folder (XDG_PICTURES_DIR) or in --screenshot-dir: the picture's\n"
         "                        exact pixels, 1600 x 1200 in the 16 colours\n"
         "  Shift+F12             save what the window shows, at its size and in its look (RGB)\n"
         "  ?, H, F1              these keys over the picture, until any key\n"
         "  Esc, Q                quit\n";
}

struct Command {
  bool help = false;
  bool version = false;
  bool fullscreen = false;
  bool listScenes = false;
  vemu::Look look = vemu::Look::crt;
  bool localTimeOfDay = true;
  std::optional<std::string> start;
  vemu::PlayOptions play;
  std::string playingOption;  // the first option given that is for playing, not listing
};

// The time of day the run plays at, read once from the local clock unless given.
vemu::TimeOfDay timeOfDay(const Command& command) {
  // The dereference relies on parseCommand(): in a command it accepted, localTimeOfDay is false
  // only when a parsed time was stored.
  return command.localTimeOfDay ? vemu::localTimeOfDay() : *command.play.host.timeOfDay;
}

// The options for playing: each notes that it was given, so that --list-scenes can refuse it.
void describePlaying(vemu::CommandLine& line, Command& command) {
  const auto given = [&command](const char* name) {
    if (command.playingOption.empty()) command.playingOption = name;
  };
  line.flag("--fullscreen",
            [&command, given] {
              command.fullscreen = true;
              given("--fullscreen");
            })
      .flag("--loop",
            [&command, given] {
              command.play.loop = true;
              given("--loop");
            })
      .flag("--paused",
            [&command, given] {
              command.play.host.paused = true;
              given("--paused");
            })
      .option("--look", vemu::lookChoices(),
              [&command, given](const std::string& value) {
                const auto look = vemu::lookNamed(value);
                if (look) command.look = *look;
                given("--look");
                return look.has_value();
              })
      .option("--screenshot-dir", "a folder",
              [&command, given](const std::string& folder) {
                command.play.screenshotFolder = folder;
                given("--screenshot-dir");
                return true;
              })
      // Its syntax and scene names here; whether it lies within the run once that is known.
      .option("--start", vemu::momentNeeds, [&command, given](const std::string& value) {
        if (!vemu::parseMoment(value, {}) && !vemu::sceneNamed(value)) {
          throw vemu::Refusal(vemu::noMomentSays("--start", value));
        }
        command.start = value;
        given("--start");
        return true;
      });
  vemu::decimalNumberOption(line, "--speed", 0.25, 4, [&command, given](double speed) {
    command.play.host.speed = speed;
    given("--speed");
  });
}

// Reads the command line into `command`; the status to exit with when it is wrong.
std::optional<int> parseCommand(int argc, char** argv, Command& command) {
  vemu::CommandLine line;
  line.flag("-h,--help", [&command] { command.help = true; })
      .flag("--version", [&command] { command.version = true; })
      .flag("--list-scenes", [&command] { command.listScenes = true; })
      .option("--time-of-day", "HH:MM:SS.cc (00:00:00.00 to 23:59:59.99) or now",
              [&command](const std::string& value) {
                command.localTimeOfDay = value == "now";
                vemu::TimeOfDay t;
                if (command.localTimeOfDay) return true;
                if (!vemu::parseTimeOfDay(value, t)) return false;
                command.play.host.timeOfDay = t;
                return true;
              });
  describePlaying(line, command);
  try {
    line.parse(std::vector<std::string>(argv + 1, argv + argc));
    if (command.listScenes && !command.playingOption.empty()) {
      throw vemu::Refusal("--list-scenes plays nothing, so " + command.playingOption +
                          " does not go with it");
    }
  } catch (const vemu::Refusal& refusal) {
    return vemu::refuseArguments("vemu", refusal.what(), usage());
  }
  return std::nullopt;
}

// The scenes of the run at this time of day, each with its start and length in whole
// milliseconds: each start plus its length is the next start, and each start lands where the
// scene's name does.
int listScenes(vemu::Moments& moments) {
  std::printf("%-26s %10s %9s\n", "scene", "start", "length");
  for (const vemu::SceneSpan& scene : moments.listed()) {
    const long long milliseconds = scene.length / 1'000'000;
    std::printf("%-26s %10s %3lld.%03lld s\n", scene.name.c_str(),
                vemu::formatMoment(scene.start).c_str(), milliseconds / 1000, milliseconds % 1000);
  }
  return 0;
}

// Where --start asks the run to begin, a refresh within the run; the status to exit with when
// it lies past the run's end.
std::optional<int> readStart(Command& command, vemu::Moments& moments) {
  if (!command.start) return std::nullopt;
  const std::int64_t at = *moments.named(*command.start);
  if (at >= moments.end()) {
    return vemu::refuseArguments("vemu", moments.pastTheEndSays("--start", *command.start),
                                 usage());
  }
  command.play.host.start = moments.within(at);
  return std::nullopt;
}

}  // namespace

int main(int argc, char** argv) {
  Command command;
  if (const auto status = parseCommand(argc, argv, command)) return *status;
  if (command.help) {
    std::cout << usage();
    return 0;
  }
  if (command.version) {
    std::cout << "vemu " << VEMU_VERSION << '\n' << VEMU_COPYRIGHT_NOTICE;
    return 0;
  }
  // Read once: every seek back plays the same run, whose scenes the keys go to.
  command.play.host.timeOfDay = timeOfDay(command);
  vemu::Moments moments(*command.play.host.timeOfDay);
  if (command.listScenes) return listScenes(moments);
  if (const auto status = readStart(command, moments)) return *status;
  command.play.moments = moments;
  vemu::catchStopSignals();
  std::optional<vemu::SdlWindow> window;
  try {
    window.emplace(command.look);
  } catch (const vemu::WindowError& e) {
    std::cerr << "vemu: cannot open a window: " << e.what() << '\n';
    return vemu::failureStatus;
  }
  if (command.fullscreen) window->setFullscreen(true);
  return vemu::playInWindow(*window, command.play);
}
