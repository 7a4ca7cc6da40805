#pragma once

#include <array>
#include <cmath>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/virtual_host.h"
#include "screen/display.h"

namespace vemu::test {

using Pages = std::array<Display::Page, Display::pageCount>;

// The intro's scenes in the order they play, the start-up first; a recording host is in a scene
// once as many scenes as come before it have ended.
enum class Scene {
  startUp,
  openingTitles,
  proverbsAndBanner,
  bouncingBall,
  closingBursts,
  computerAndFigure,
  greetings,
  rotatingCube,
  creditsAndClosingLine,
};

// A screen operation as one line of text: its name, arguments and text.
inline std::string describe(const Operation& op) {
  std::ostringstream line;
  line << op.name << '(';
  for (int i = 0; i < op.argCount; ++i) {
    const double a = op.args[static_cast<std::size_t>(i)];
    if (i) line << ',';
    if (std::isnan(a)) {
      line << '-';
    } else {
      line << a;
    }
  }
  if (!op.text.empty()) line << '"' << op.text << '"';
  line << ')';
  return line.str();
}

// A host that lists every screen operation and scene end as a line of text, the iterations of
// every wait, and keeps all pages as they are at the end of each scene.
// Run the intro with the host as its observer too: Intro intro(host, &host).
template <typename Base>
class Recording : public Base, public Observer {
 public:
  using Base::Base;

  void watch(const Display& display) override { display_ = &display; }
  const Display* display() const { return display_; }

  void operation(const Operation& op) override {
    if (onOperation) onOperation(op);
    log.push_back(describe(op));
  }
  void waitStarts(const Screen&, float, std::uint64_t iterations) override {
    waits.push_back(iterations);
    if (onWait) onWait(iterations);
  }
  void sceneEnds(const Screen&, std::string_view scene) override {
    log.push_back("end " + std::string(scene));
    keepPages(std::string(scene));
  }
  void programEnds(const Screen&) override {
    log.push_back("end of program");
    keepPages("end");
  }

  Scene scene() const { return static_cast<Scene>(scenePages.size()); }
  bool in(Scene s) const { return scene() == s; }

  // The page as it is now.
  const Display::Page& page(int k) const { return display()->page(k); }
  std::uint8_t pixel(int page, int x, int y) const {
    return display()->page(page)[static_cast<std::size_t>(y * Display::width + x)];
  }

  // Called before each operation is carried out, and at the start of each wait.
  std::function<void(const Operation&)> onOperation;
  std::function<void(std::uint64_t)> onWait;

  std::vector<std::string> log;
  std::vector<std::uint64_t> waits;
  std::map<std::string, Pages> scenePages;

 private:
  const Display* display_ = nullptr;

  void keepPages(const std::string& name) {
    Pages& pages = scenePages[name];
    for (int k = 0; k < Display::pageCount; ++k) pages[static_cast<std::size_t>(k)] = page(k);
  }
};

using RecordingHost = Recording<VirtualHost>;

}  // namespace vemu::test
