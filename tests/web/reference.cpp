// What the browser tests compare the page against, from the portable code itself:
//   reference text TEXT   how the console draws TEXT with the real font: eight rows of '#'
//                         (foreground) and '.' (background), eight columns per character
//   reference scenes      the nominal length of each scene: the intro on the virtual host,
//                         one line "NAME SECONDS" at each scene's end, seconds since the start
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>

#include "driver/intro.h"
#include "platform/period/scene_clock.h"
#include "platform/virtual/virtual_host.h"
#include "screen/font.h"

namespace {

int printText(std::string_view text) {
  for (std::size_t row = 0; row < 8; ++row) {
    std::string line;
    for (const char c : text) {
      const unsigned bits = vemu::glyphFor(static_cast<std::uint8_t>(c))[row];
      for (unsigned mask = 0x80; mask; mask >>= 1) line += (bits & mask) ? '#' : '.';
    }
    std::puts(line.c_str());
  }
  return 0;
}

// Prints the virtual time at each scene's end.
int printSceneEnds() {
  vemu::VirtualHost host;
  vemu::SceneClock clock([&host] { return double(host.now()) * 1e-9; });
  const vemu::Outcome outcome = vemu::Intro(host, &clock).run();
  if (outcome.status != 0) std::fprintf(stderr, "the intro failed: %s\n", outcome.message.c_str());
  for (int i = 0; i < clock.size(); ++i) std::printf("%s %.6f\n", clock.name(i), clock.seconds(i));
  return outcome.status;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (argc == 3 && command == "text") return printText(argv[2]);
  if (argc == 2 && command == "scenes") return printSceneEnds();
  std::fputs("usage: reference text TEXT | reference scenes\n", stderr);
  return 2;
}
