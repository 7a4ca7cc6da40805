#pragma once

#include <cstdint>

// How long the screen services take on the machine the intro was made for: an interpreted
// program on a 10 MHz 286 with an EGA card. Waits are calibrated loops and cost nothing here;
// these costs are what makes the effects without waits (the wallpapers, the box wipe, the
// random field, the ray bursts, the cube) take the time they took there.
//
// How the figures were chosen: each operation costs a fixed part for the interpreter to
// decode the statement and call into the graphics routines, plus a part per unit of work. The
// units were set from the EGA's planar memory (a pixel costs a read-modify-write through the
// bit-mask register, several microseconds with the interpreter's plotting loop around it; a
// character cell is eight such row writes) and the fixed parts from the interpreter's speed of
// a few thousand simple statements a second. They were then checked against the look the
// effects need: a wallpaper of 960 characters fills in under a second, the box wipe and the
// random field take a second or two, a ray burst about half a second to a second, and the
// cube's frame stays on screen for a few display refreshes.
namespace vemu::costs {

using Nanoseconds = std::int64_t;

constexpr Nanoseconds microseconds(std::int64_t n) {
  return n * 1000;
}

// Statements that only change state.
constexpr Nanoseconds setTextColor = microseconds(250);
constexpr Nanoseconds moveCursor = microseconds(250);
constexpr Nanoseconds pageSwitch = microseconds(600);
constexpr Nanoseconds modeChange = microseconds(60'000);  // the BIOS clears all of video memory
constexpr Nanoseconds clearScreen = microseconds(6'000);  // one page through the write mode

// Text: a call, then every character cell, and a scroll of the text area when it happens.
constexpr Nanoseconds printCall = microseconds(650);
constexpr Nanoseconds printCharacter = microseconds(210);
constexpr Nanoseconds scroll = microseconds(4'000);

// Lines and ellipses: a call (converting and clipping the end points), then every pixel set.
constexpr Nanoseconds lineCall = microseconds(1'500);
constexpr Nanoseconds ellipseCall = microseconds(1'500);
constexpr Nanoseconds pixel = microseconds(5);

// Stroke strings: a call, every command read, then the pixels of the lines.
constexpr Nanoseconds strokeCall = microseconds(900);
constexpr Nanoseconds strokeCommand = microseconds(350);

}  // namespace vemu::costs
