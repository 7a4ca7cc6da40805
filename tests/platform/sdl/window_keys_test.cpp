// The window's keys against the player's table: every key the table names is one the window
// translates to its command, and the keys beside them ask for nothing or for what they should.
#include <SDL.h>
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "platform/player/commands.h"
#include "platform/sdl/window.h"

namespace vemu {
namespace {

struct KeyCase {
  SDL_Keycode key;
  Uint16 modifiers;
  const char* name;     // as the table writes it; empty for a key it cannot name
  const char* command;  // empty for none
};

const KeyCase cases[] = {
    {SDLK_SPACE, 0, "Space", "pause"},
    {SDLK_p, 0, "P", "pause"},
    {SDLK_p, KMOD_LSHIFT, "Shift+P", "pause"},
    {SDLK_p, KMOD_CAPS, "P", "pause"},
    {SDLK_PERIOD, 0, ".", "step-on"},
    {SDLK_KP_PERIOD, KMOD_NUM, ".", "step-on"},
    {SDLK_COMMA, 0, ",", "step-back"},
    {SDLK_LEFT, 0, "Left", "second-back"},
    {SDLK_RIGHT, 0, "Right", "second-on"},
    {SDLK_LEFT, KMOD_LSHIFT, "Shift+Left", "ten-seconds-back"},
    {SDLK_RIGHT, KMOD_RSHIFT, "Shift+Right", "ten-seconds-on"},
    {SDLK_PAGEUP, 0, "PageUp", "previous-scene"},
    {SDLK_PAGEDOWN, 0, "PageDown", "next-scene"},
    {SDLK_HOME, 0, "Home", "start"},
    {SDLK_END, 0, "End", "end"},
    {SDLK_LEFTBRACKET, 0, "[", "slower"},
    {SDLK_RIGHTBRACKET, 0, "]", "faster"},
    {SDLK_l, 0, "L", "loop"},
    {SDLK_c, 0, "C", "look"},
    {SDLK_f, 0, "F", "fullscreen"},
    {SDLK_F11, 0, "F11", "fullscreen"},
    {SDLK_RETURN, KMOD_LALT, "Alt+Enter", "fullscreen"},
    {SDLK_KP_ENTER, KMOD_RALT, "Alt+Enter", "fullscreen"},
    {SDLK_F12, 0, "F12", "screenshot"},
    {SDLK_F12, KMOD_LSHIFT, "Shift+F12", "shown-screenshot"},
    {SDLK_SLASH, KMOD_LSHIFT, "Shift+/", "help"},
    {SDLK_QUESTION, 0, "?", "help"},
    {SDLK_h, 0, "H", "help"},
    {SDLK_F1, 0, "F1", "help"},
    {SDLK_ESCAPE, 0, "Esc", "quit"},
    {SDLK_q, 0, "Q", "quit"},
    // Keys that ask for nothing.
    {SDLK_q, KMOD_LCTRL, "Ctrl+Q", ""},
    {SDLK_RETURN, 0, "Enter", ""},
    {SDLK_f, KMOD_LALT, "Alt+F", ""},
    {SDLK_SLASH, 0, "/", ""},
    {SDLK_x, 0, "X", ""},
    {SDLK_LSHIFT, KMOD_LSHIFT, "", ""},
};

TEST(WindowKeysTest, TranslateToTheTablesNamesAndCommands) {
  for (const KeyCase& c : cases) {
    EXPECT_EQ(keyName(c.key, c.modifiers), c.name) << c.name;
    const Command* command = keyCommand(c.key, c.modifiers);
    EXPECT_EQ(command ? std::string(command->name) : "", c.command) << c.name;
  }
}

TEST(WindowKeysTest, ReachEveryKeyOfTheTable) {
  std::set<std::string> reached;
  for (const KeyCase& c : cases) reached.insert(keyName(c.key, c.modifiers));
  reached.insert("?");  // Shift+/ on most keyboards
  for (const Command& command : commands()) {
    for (const std::string_view key : command.keys) {
      EXPECT_TRUE(reached.contains(std::string(key))) << command.name << ": " << key;
    }
  }
}

}  // namespace
}  // namespace vemu
