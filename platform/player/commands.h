#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace vemu {

class Playback;

// A command's keys, at most three, in the order the help lists them.
class Keys {
 public:
  static constexpr std::size_t most = 3;
  constexpr Keys(std::initializer_list<std::string_view> keys) {
    for (const std::string_view key : keys) {
      if (count_ < most) names_[count_++] = key;
    }
  }
  constexpr const std::string_view* begin() const { return names_.data(); }
  constexpr const std::string_view* end() const { return names_.data() + count_; }

 private:
  std::array<std::string_view, most> names_{};
  std::size_t count_ = 0;
};

// One thing the user can ask of a player, and the keys that ask it. Keys are named alike for
// every front end, which translates its own: a printable key as itself (".", "?"), a letter in
// upper case ("P"), named keys ("Space", "Left", "PageUp", "Enter", "Esc", "F1"), modifiers as
// prefixes ("Shift+Left", "Alt+Enter").
struct Command {
  std::string_view name;  // kebab-case, fixed: front ends and the page ask by it
  Keys keys;
  std::string_view help;
  void (*act)(Playback&);
  bool page = true;      // whether the page offers it (the window offers every command)
  bool repeats = false;  // whether a held key goes on asking
};

// Every command, in the order the help lists them.
std::span<const Command> commands();
const Command* commandNamed(std::string_view name);
// The command a key asks for, if any: `key` as the table names it ("Shift+Left").
const Command* commandForKey(std::string_view key);

// "Space, P": a command's keys as the help lists them.
std::string keysText(const Command& command);
// The help's lines, one a command: its keys, padded to `keysWidth`, then its help text.
std::vector<std::string> helpLines(std::size_t keysWidth = 19);
// The table as JSON text: [{"name":"pause","keys":["Space","P"],"help":"...","page":true}, ...].
std::string commandsJson();
// `text` as a JSON string, quotes included.
std::string jsonString(std::string_view text);

}  // namespace vemu
