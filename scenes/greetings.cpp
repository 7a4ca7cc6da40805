// A block-letter logo, the word to, and five greeting lines, one a second.
#include "driver/intro.h"

namespace vemu {

namespace {

// Greets in full (219), lower half (220) and upper half (223) blocks.
constexpr const char* greetsLogo[] = {
    " \xDB\xDB\xDB\xDB\xDB\xDB\xDB",
    " \xDB\xDB      \xDC\xDC                  \xDB\xDB",
    " \xDB\xDB      \xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB "
    "\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB\xDB\xDB\xDB",
    " \xDB\xDB \xDB\xDB\xDB\xDB \xDB\xDB    \xDB\xDB \xDB\xDB \xDB\xDB \xDB\xDB   \xDB\xDB   "
    "\xDB    ",
    " \xDB\xDB   \xDB\xDB \xDB\xDB    \xDB\xDB\xDF\xDF\xDF \xDB\xDB\xDF\xDF\xDF   \xDB\xDB   "
    "\xDF\xDF\xDF\xDF\xDB",
    " \xDB\xDB\xDB\xDB\xDB\xDB\xDB \xDB\xDB    \xDB\xDB\xDC\xDC\xDC \xDB\xDB\xDC\xDC\xDC   "
    "\xDB\xDB   \xDC\xDC\xDC\xDC\xDB",
};
constexpr int logoColor = 13;
constexpr int toColor = 14;
constexpr int greetingColor = 10;

// The leading spaces alone place each name across the row, since the scene never moves the cursor.
constexpr const char* greetedNames[] = {
    "                Pemko",
    "              Dorfin",
    "                Lubrak",
    "               Yrmo",
};
constexpr const char* greetedGroup = "        + other kalmiveroat's";

}  // namespace

// Rows follow purely from the order of the printLine calls, so adding or dropping one shifts
// everything below it.
void Intro::playGreetings() {
  clearScreen();
  setTextColor(logoColor);
  printLine("");
  for (const char* row : greetsLogo) printLine(row);
  printLine("");
  printLine("");
  busyWait(loopsPerSecond);

  setTextColor(toColor);
  printLine("                 to");
  busyWait(loopsPerSecond);
  printLine("");
  printLine("");

  // Stays in force for the names and the group line alike.
  setTextColor(greetingColor);
  bool first = true;
  for (const char* name : greetedNames) {
    // The empty line goes ahead of every name but the first, which already has the two printed
    // after the word above it.
    if (!first) printLine("");
    first = false;
    printLine(name);
    busyWait(loopsPerSecond);
  }
  // The loop puts its gap before a name, not after, so the group line needs its own.
  printLine("");
  printLine(greetedGroup);
  // Brings the scene's waits to 1 + 1 + 4 + 3 = 9 seconds.
  busyWait(loopsPerSecond * 3);
}

}  // namespace vemu
