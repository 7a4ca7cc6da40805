// Prints how the console draws a line of text with the real font: eight rows of '#' (pixel in
// the foreground colour) and '.' (background), eight columns per character. The live window
// test compares the window's picture against it.
#include <cstdint>
#include <iostream>
#include <string_view>

#include "screen/font.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: render_text TEXT\n";
    return 2;
  }
  const std::string_view text = argv[1];
  for (std::size_t row = 0; row < 8; ++row) {
    for (const char c : text) {
      const unsigned bits = vemu::glyphFor(static_cast<std::uint8_t>(c))[row];
      for (unsigned mask = 0x80; mask; mask >>= 1) std::cout << ((bits & mask) ? '#' : '.');
    }
    std::cout << '\n';
  }
  return 0;
}
