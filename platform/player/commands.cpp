/*
 * Holds one fixed table that ties keys and names to actions on a Playback, and answers questions
 * about it. Lookups by name or by key hand back a pointer into the table, and the caller runs the
 * action. The help text and the JSON list are built from the same entries in table order, so a new
 * entry shows up in all of them at once.
 */
#include "platform/player/commands.h"

#include <algorithm>
#include <array>
#include <cstdio>

#include "platform/period/period_time.h"
#include "platform/player/playback.h"

namespace vemu {

namespace {

// Counted in display refreshes, the unit in which seekBy moves: 60 make a second, so ten seconds
// are 600.
constexpr std::int64_t second = displayRefreshHz;

// A playback may have no front end; this command and the three after it then do nothing.
void screenshot(Playback& p) {
  if (FrontEnd* f = p.frontEnd()) f->saveScreenshot(false);
}
void shownScreenshot(Playback& p) {
  if (FrontEnd* f = p.frontEnd()) f->saveScreenshot(true);
}
void fullscreen(Playback& p) {
  if (FrontEnd* f = p.frontEnd()) f->toggleFullscreen();
}
void quit(Playback& p) {
  if (FrontEnd* f = p.frontEnd()) f->quit();
}

// Held, the arrows go on seeking, as in other players; every other key asks once.
const std::array table{
    Command{"pause", {"Space", "P"}, "pause and resume", [](Playback& p) { p.togglePause(); }},
    Command{"step-on", {"."}, "one refresh on, paused", [](Playback& p) { p.step(1); }},
    Command{"step-back", {","}, "one refresh back, paused", [](Playback& p) { p.step(-1); }},
    Command{"second-back",
            {"Left"},
            "a second back",
            [](Playback& p) { p.seekBy(-second); },
            true,
            true},
    Command{
        "second-on", {"Right"}, "a second on", [](Playback& p) { p.seekBy(second); }, true, true},
    Command{"ten-seconds-back",
            {"Shift+Left"},
            "ten seconds back",
            [](Playback& p) { p.seekBy(-10 * second); },
            true,
            true},
    Command{"ten-seconds-on",
            {"Shift+Right"},
            "ten seconds on",
            [](Playback& p) { p.seekBy(10 * second); },
            true,
            true},
    Command{"previous-scene",
            {"PageUp"},
            "scene start, or previous",
            [](Playback& p) { p.seekScene(false); }},
    Command{"next-scene", {"PageDown"}, "the next scene", [](Playback& p) { p.seekScene(true); }},
    Command{"start", {"Home"}, "the start", [](Playback& p) { p.seekStart(); }},
    Command{"end", {"End"}, "the last refresh", [](Playback& p) { p.seekEnd(); }},
    Command{"slower", {"["}, "slower", [](Playback& p) { p.changeSpeed(false); }},
    Command{"faster", {"]"}, "faster", [](Playback& p) { p.changeSpeed(true); }},
    Command{"loop", {"L"}, "loop on or off", [](Playback& p) { p.toggleLoop(); }},
    Command{"look", {"C"}, "the next look", [](Playback& p) { p.toggleLook(); }},
    Command{"fullscreen", {"F", "F11", "Alt+Enter"}, "fullscreen on or off", fullscreen},
    Command{"screenshot", {"F12"}, "save the exact picture", screenshot},
    Command{"shown-screenshot", {"Shift+F12"}, "save what is shown", shownScreenshot},
    Command{"help", {"?", "H", "F1"}, "these keys", [](Playback& p) { p.toggleHelp(); }},
    Command{"quit", {"Esc", "Q"}, "quit", quit, false},
};

}  // namespace

// The table has static storage, so the span and the pointers returned by the lookups below stay
// valid while the program runs.
std::span<const Command> commands() {
  return table;
}

const Command* commandNamed(std::string_view name) {
  for (const Command& command : table) {
    if (command.name == name) return &command;
  }
  return nullptr;
}

// The whole string must match, case and modifiers included: "Shift+Left" never finds "Left". Were
// a key listed twice, the earlier entry would win. Null when no command has the key.
const Command* commandForKey(std::string_view key) {
  for (const Command& command : table) {
    if (std::find(command.keys.begin(), command.keys.end(), key) != command.keys.end()) {
      return &command;
    }
  }
  return nullptr;
}

std::string keysText(const Command& command) {
  std::string text;
  for (const std::string_view key : command.keys) {
    if (!text.empty()) text += ", ";
    text += key;
  }
  return text;
}

std::vector<std::string> helpLines(std::size_t keysWidth) {
  std::vector<std::string> lines;
  for (const Command& command : table) {
    std::string line = keysText(command);
    // Pads the keys to the column, yet leaves at least one space: "F, F11, Alt+Enter" has 17
    // characters, so a width of 12 gives 18 and a width of 20 gives 20.
    line.resize(std::max(keysWidth, line.size() + 1), ' ');
    lines.push_back(line + std::string(command.help));
  }
  return lines;
}

std::string commandsJson() {
  std::string json = "[";
  for (const Command& command : table) {
    // Anything beyond the opening bracket means an entry came before.
    if (json.size() > 1) json += ",";
    json += R"({"name":)" + jsonString(command.name) + R"(,"keys":[)";
    // By reference, because the comma test compares addresses; a copy would never equal begin()
    // and the list would start with a comma.
    for (const std::string_view& key : command.keys) {
      if (&key != command.keys.begin()) json += ",";
      json += jsonString(key);
    }
    json += R"(],"help":)" + jsonString(command.help);
    json += std::string(R"(,"page":)") + (command.page ? "true" : "false") + "}";
  }
  return json + "]";
}

std::string jsonString(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted += '\\';
    if (static_cast<unsigned char>(c) < 0x20) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
      quoted += escaped;
    } else {
      quoted += c;
    }
  }
  return quoted + "\"";
}

}  // namespace vemu
