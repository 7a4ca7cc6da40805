// Prints the player's table of commands as the page reads it, for the tests that check the
// documents and the usage against it.
#include <cstdio>

#include "platform/player/commands.h"

int main() {
  std::puts(vemu::commandsJson().c_str());
  return 0;
}
