// What the browser tests compare the page against, from the portable code itself:
//   reference text TEXT   how the console draws TEXT with the real font: eight rows of '#'
//                         (foreground) and '.' (background), eight columns per character
//   reference scenes      the nominal length of each scene: the intro on the virtual host,
//                         one line "NAME SECONDS" at each scene's end, seconds since the start
//   reference picture NS  what the monitor shows once the intro on the virtual host has reached
//                         NS nanoseconds of period time: 200 rows of 320 hex digits, the colour
//                         numbers
//   reference prints      every text the intro prints, one line "SECONDS HEX" at each print,
//                         the text's bytes in hex, seconds of period time since the start
//   reference look LOOK W H   the picture read from standard input in that form, through the
//                         look (crt or sharp) at W x H: raw RGB bytes on standard output
#include <cstdint>
#include <cstdio>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "driver/intro.h"
#include "platform/look/look.h"
#include "platform/period/scene_clock.h"
#include "platform/picture/picture_feed.h"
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

// Takes the picture right after the poll or the operation that brings period time to `at`, as a
// live host stands still there when paused.
class PictureAt : public vemu::VirtualHost, public vemu::Observer {
 public:
  explicit PictureAt(std::int64_t at) : at_(at) {}
  void watch(const vemu::Display& display) override { display_ = &display; }
  void poll() override {
    VirtualHost::poll();
    takeOnceReached();
  }
  // One poll at a time until the picture is taken, so that the poll reaching `at` takes it.
  std::uint64_t pollQuietly(std::uint64_t most) override {
    return taken_ ? VirtualHost::pollQuietly(most) : 0;
  }
  void spend(std::int64_t nanoseconds) override {
    VirtualHost::spend(nanoseconds);
    takeOnceReached();
  }
  bool taken() const { return taken_; }
  const vemu::Picture& picture() const { return feed_.picture(); }

 private:
  void takeOnceReached() {
    if (taken_ || now() < at_ || !display_) return;
    feed_.refresh(*display_, 0);
    taken_ = true;
  }

  std::int64_t at_;
  const vemu::Display* display_ = nullptr;
  bool taken_ = false;
  vemu::PictureFeed feed_;
};

int printPictureAt(std::int64_t at) {
  PictureAt host(at);
  vemu::Intro(host, &host).run();
  if (!host.taken()) {
    std::fputs("the intro ended before that time\n", stderr);
    return 1;
  }
  for (int y = 0; y < vemu::Picture::height; ++y) {
    std::string line;
    for (int x = 0; x < vemu::Picture::width; ++x)
      line += "0123456789abcdef"[host.picture().row(y)[x] & 15];
    std::puts(line.c_str());
  }
  return 0;
}

// Lists every printText and printLine with the period time it comes at.
class PrintList : public vemu::VirtualHost, public vemu::Observer {
 public:
  void operation(const vemu::Operation& operation) override {
    if (operation.name != "printText" && operation.name != "printLine") return;
    std::string hex;
    for (const char c : operation.text) {
      const auto u = static_cast<unsigned char>(c);
      hex += "0123456789abcdef"[u >> 4];
      hex += "0123456789abcdef"[u & 15];
    }
    std::printf("%.9f %s\n", double(now()) * 1e-9, hex.c_str());
  }
};

int printPrints() {
  PrintList host;
  const vemu::Outcome outcome = vemu::Intro(host, &host).run();
  return outcome.status;
}

int printLook(std::string_view name, int width, int height) {
  const auto look = vemu::lookNamed(name);
  if (!look || width <= 0 || height <= 0) return 2;
  auto picture = std::make_unique<vemu::Picture>();
  std::string line;
  for (int y = 0; y < vemu::Picture::height; ++y) {
    if (!std::getline(std::cin, line) || line.size() < vemu::Picture::width) {
      std::fputs("a picture is 200 rows of 320 hex digits\n", stderr);
      return 1;
    }
    for (int x = 0; x < vemu::Picture::width; ++x) {
      picture->pixels[static_cast<std::size_t>(y * vemu::Picture::width + x)] =
          static_cast<std::uint8_t>(
              std::stoi(line.substr(static_cast<std::size_t>(x), 1), nullptr, 16));
    }
  }
  std::vector<std::uint8_t> rgb(static_cast<std::size_t>(width) * static_cast<std::size_t>(height) *
                                3);
  vemu::renderLook(*picture, *look, vemu::Size{width, height}, rgb);
  std::fwrite(rgb.data(), 1, rgb.size(), stdout);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  const std::string_view command = argc > 1 ? argv[1] : "";
  if (argc == 3 && command == "text") return printText(argv[2]);
  if (argc == 2 && command == "scenes") return printSceneEnds();
  if (argc == 2 && command == "prints") return printPrints();
  if (argc == 3 && command == "picture") return printPictureAt(std::stoll(argv[2]));
  if (argc == 5 && command == "look") {
    return printLook(argv[2], std::stoi(argv[3]), std::stoi(argv[4]));
  }
  std::fputs(
      "usage: reference text TEXT | reference scenes | reference prints | reference picture NS | "
      "reference look LOOK W H\n",
      stderr);
  return 2;
}
