// Pacing on the live host: plays the whole intro in a window (or, with no display, with a
// presenter thread that only reads the display) and prints each scene's wall-clock duration
// beside its nominal duration in virtual time, and the ratio.
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/live/loop_speed.h"
#include "platform/live/sdl_window.h"
#include "platform/virtual/virtual_host.h"

namespace {

using Clock = std::chrono::steady_clock;

struct SceneTime {
  std::string name;
  double end;  // seconds since the start
};

// Records when each scene ends, on any host.
template <typename Base>
class SceneClock : public Base {
 public:
  void sceneEnds(std::string_view scene) override { record(scene); }
  void programEnds() override { record("credits-and-closing-line"); }
  std::vector<SceneTime> scenes;

 protected:
  virtual double seconds() = 0;

 private:
  void record(std::string_view scene) { scenes.push_back({std::string(scene), seconds()}); }
};

class NominalHost : public SceneClock<vemu::VirtualHost> {
  double seconds() override { return double(now()) * 1e-9; }
};

class WallHost : public SceneClock<vemu::LiveHost> {
  double seconds() override { return std::chrono::duration<double>(Clock::now() - start).count(); }

 public:
  Clock::time_point start = Clock::now();
};

std::vector<SceneTime> nominalScenes() {
  NominalHost host;
  vemu::Intro intro(host);
  intro.run();
  return host.scenes;
}

// The window, as the program opens it before the intro starts; none without a display.
std::unique_ptr<vemu::SdlWindow> openWindow() {
  try {
    return std::make_unique<vemu::SdlWindow>();
  } catch (const vemu::WindowError& e) {
    std::fprintf(stderr, "no window (%s): presenting without one\n", e.what());
    return nullptr;
  }
}

// Presents the display until the intro ends.
void present(vemu::SdlWindow* window, const vemu::Display& display, const std::atomic<bool>& done) {
  auto frame = std::make_unique<vemu::Display::Frame>();
  while (!done.load()) {
    display.snapshot(*frame);
    if (window) {
      window->handleEvents();
      window->present(*frame);
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
  }
}

}  // namespace

int main() {
  const std::vector<SceneTime> nominal = nominalScenes();

  const std::unique_ptr<vemu::SdlWindow> window = openWindow();
  WallHost host;
  vemu::Intro intro(host);
  std::atomic<bool> done{false};
  vemu::Outcome outcome;
  std::thread runner([&] {
    // As vemu does before the intro; the scenes' times count from the intro's start.
    vemu::settleLoopSpeed(host);
    host.start = Clock::now();
    outcome = intro.run();
    done.store(true);
  });
  present(window.get(), intro.display(), done);
  runner.join();

  std::printf("%-26s %10s %10s %7s\n", "scene", "nominal s", "wall s", "ratio");
  double worst = 1;
  for (std::size_t i = 0; i < nominal.size() && i < host.scenes.size(); ++i) {
    const double n = nominal[i].end - (i ? nominal[i - 1].end : 0);
    const double w = host.scenes[i].end - (i ? host.scenes[i - 1].end : 0);
    const double ratio = w / n;
    if (std::abs(ratio - 1) > std::abs(worst - 1)) worst = ratio;
    std::printf("%-26s %10.3f %10.3f %7.4f\n", nominal[i].name.c_str(), n, w, ratio);
  }
  const double n = nominal.back().end, w = host.scenes.back().end;
  std::printf("%-26s %10.3f %10.3f %7.4f\n", "whole intro", n, w, w / n);
  std::printf("worst scene ratio %.4f (target 0.97-1.03), whole %.4f (target 0.98-1.02)\n", worst,
              w / n);
  return outcome.status;
}
