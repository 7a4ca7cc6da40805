// The table of commands: the fixed names front ends ask by, keys that name one command each,
// and the JSON the page reads.
#include "platform/player/commands.h"

#include <gtest/gtest.h>

#include <map>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace vemu {
namespace {

TEST(CommandsTest, HaveTheFixedNamesInTheHelpsOrder) {
  const std::vector<std::string> expected = {"pause",
                                             "step-on",
                                             "step-back",
                                             "second-back",
                                             "second-on",
                                             "ten-seconds-back",
                                             "ten-seconds-on",
                                             "previous-scene",
                                             "next-scene",
                                             "start",
                                             "end",
                                             "slower",
                                             "faster",
                                             "loop",
                                             "look",
                                             "fullscreen",
                                             "screenshot",
                                             "shown-screenshot",
                                             "help",
                                             "quit"};
  std::vector<std::string> names;
  for (const Command& command : commands()) names.emplace_back(command.name);
  EXPECT_EQ(names, expected);
}

// Goes both ways, from the table to this map and from the map through commandForKey, so a key that
// is added, dropped or moved to another command has to be changed here as well.
TEST(CommandsTest, EveryKeyAsksForOneCommand) {
  const std::map<std::string, std::string> keys = {{"Space", "pause"},
                                                   {"P", "pause"},
                                                   {".", "step-on"},
                                                   {",", "step-back"},
                                                   {"Left", "second-back"},
                                                   {"Right", "second-on"},
                                                   {"Shift+Left", "ten-seconds-back"},
                                                   {"Shift+Right", "ten-seconds-on"},
                                                   {"PageUp", "previous-scene"},
                                                   {"PageDown", "next-scene"},
                                                   {"Home", "start"},
                                                   {"End", "end"},
                                                   {"[", "slower"},
                                                   {"]", "faster"},
                                                   {"L", "loop"},
                                                   {"C", "look"},
                                                   {"F", "fullscreen"},
                                                   {"F11", "fullscreen"},
                                                   {"Alt+Enter", "fullscreen"},
                                                   {"F12", "screenshot"},
                                                   {"Shift+F12", "shown-screenshot"},
                                                   {"?", "help"},
                                                   {"H", "help"},
                                                   {"F1", "help"},
                                                   {"Esc", "quit"},
                                                   {"Q", "quit"}};
  // Counts the keys in the table, repeats included. Two commands with the same key would fail the
  // name check for one of them, and a key listed twice by one command would make this total too
  // large.
  std::size_t listed = 0;
  for (const Command& command : commands()) {
    for (const std::string_view key : command.keys) {
      ++listed;
      // An assertion that ends the test, since at() on the next line would throw for an unknown
      // key.
      ASSERT_TRUE(keys.contains(std::string(key))) << key;
      EXPECT_EQ(keys.at(std::string(key)), command.name) << key;
    }
  }
  EXPECT_EQ(listed, keys.size());
  for (const auto& [key, name] : keys) {
    const Command* command = commandForKey(key);
    ASSERT_NE(command, nullptr) << key;
    EXPECT_EQ(command->name, name) << key;
  }
  // A key with a modifier is a name of its own: Shift+Space doesn't fall back to Space, nor does
  // Enter alone stand for Alt+Enter. No key at all, the empty name, finds nothing either.
  for (const char* none : {"", "Shift+Space", "X", "Ctrl+Q", "Enter"}) {
    EXPECT_EQ(commandForKey(none), nullptr) << none;
  }
}

TEST(CommandsTest, OnlyTheArrowsRepeatAndOnlyQuitIsTheWindowsAlone) {
  for (const Command& command : commands()) {
    // The two tests on the name pick out the four commands of the arrow keys: "seconds" is found
    // in the two ten-second ones, and the others start with "second". Pause, steps and scenes must
    // not repeat while a key is held.
    EXPECT_EQ(command.repeats, command.name.find("seconds") != std::string_view::npos ||
                                   command.name.starts_with("second"))
        << command.name;
    EXPECT_EQ(command.page, command.name != "quit") << command.name;
    EXPECT_FALSE(command.help.empty()) << command.name;
    // Compares addresses, not contents: the lookup has to give the table's own entry, so a caller
    // may keep the pointer or compare it.
    EXPECT_EQ(commandNamed(command.name), &command);
  }
  // Names must match in case, unlike the names of scenes a user types.
  EXPECT_EQ(commandNamed("Pause"), nullptr);
}

TEST(CommandsTest, JsonHoldsTheWholeTable) {
  // Malformed text makes parse throw, which fails the test before any row is compared.
  const nlohmann::json rows = nlohmann::json::parse(commandsJson());
  ASSERT_EQ(rows.size(), commands().size());
  // Rows are matched by index, so the JSON has to keep the table's order, not just its contents.
  for (std::size_t i = 0; i < rows.size(); ++i) {
    const Command& command = commands()[i];
    EXPECT_EQ(rows[i]["name"], command.name);
    EXPECT_EQ(rows[i]["help"], command.help);
    EXPECT_EQ(rows[i]["page"], command.page);
    // Copied into strings so that the keys compare as values with those read from the JSON, in the
    // same order.
    std::vector<std::string> keys(command.keys.begin(), command.keys.end());
    EXPECT_EQ(rows[i]["keys"].get<std::vector<std::string>>(), keys);
  }
  EXPECT_EQ(jsonString("a \"b\" \\ \n"), R"("a \"b\" \\ \u000a")");
}

TEST(CommandsTest, HelpListsEveryCommandWithItsKeys) {
  // The argument is the width of the keys' column, after which the help text starts.
  const std::vector<std::string> lines = helpLines(20);
  ASSERT_EQ(lines.size(), commands().size());
  // "Space, P" has 8 characters, so 12 spaces follow to reach column 20.
  EXPECT_EQ(lines.front(), "Space, P            pause and resume");
  // The longest list checked here takes 17 characters and still leaves 3 spaces before its help.
  EXPECT_EQ(lines[15].substr(0, 20), "F, F11, Alt+Enter   ");
}

}  // namespace
}  // namespace vemu
