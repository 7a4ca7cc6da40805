// Pacing on the live host: plays the whole intro in a window (or, with no display, with a
// presenter thread that only reads the display) and prints each scene's wall-clock duration
// beside its nominal duration in period time, the ratio, the process's processor time, and the
// calibration's count beside the virtual host's.
//   vemu_pacing [--look L] [--load N] [--speed X]
// The window in look L (sharp by default, or crt); N processes spin on the processor while the
// intro plays; at speed X (0.25 to 4) each scene is compared with its nominal duration / X.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>

#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/live/live_runner.h"
#include "platform/look/look.h"
#include "platform/period/scene_clock.h"
#include "platform/sdl/window.h"
#include "platform/virtual/virtual_host.h"

namespace {

using Clock = std::chrono::steady_clock;

// The scenes' ends as the benchmark compares them: name and seconds since the start.
struct SceneTime {
  std::string name;
  double end;
};

std::vector<SceneTime> sceneTimes(const vemu::SceneClock& clock) {
  std::vector<SceneTime> times;
  for (int i = 0; i < clock.size(); ++i) times.push_back({clock.name(i), clock.seconds(i)});
  return times;
}

// The scene ends on the real clock, and the calibration's count: the notice's wait is the
// first, and lasts five times that count.
class WallClockObserver : public vemu::SceneClock {
 public:
  WallClockObserver()
      : SceneClock([start = Clock::now()] {
          return std::chrono::duration<double>(Clock::now() - start).count();
        }) {}
  void waitStarts(const vemu::Screen&, float limit, std::uint64_t) override {
    if (loopsPerSecond == 0) loopsPerSecond = limit / 5;
  }
  float loopsPerSecond = 0;
};

struct Nominal {
  std::vector<SceneTime> scenes;
  float loopsPerSecond = 0;
};

Nominal nominalRun() {
  vemu::VirtualHost host;
  vemu::SceneClock clock([&host] { return double(host.now()) * 1e-9; });
  vemu::Intro intro(host, &clock);
  intro.run();
  return {sceneTimes(clock), intro.loopsPerSecondValue()};
}

// The window, as the program opens it before the intro starts; none without a display.
std::unique_ptr<vemu::SdlWindow> openWindow(vemu::Look look) {
  try {
    return std::make_unique<vemu::SdlWindow>(look);
  } catch (const vemu::WindowError& e) {
    std::fprintf(stderr, "no window (%s): presenting without one\n", e.what());
    return nullptr;
  }
}

// Presents the display until the intro ends, and says how it did.
vemu::Outcome present(vemu::SdlWindow* window, vemu::LiveRunner& intro) {
  for (;;) {
    if (const auto outcome = intro.outcome()) return *outcome;
    if (window) {
      window->handleEvents();
      window->present(*intro.display());  // it never seeks
    } else {
      std::this_thread::sleep_for(std::chrono::microseconds(16667));
    }
  }
}

// Processes that keep every core they get busy until destroyed. Processes rather than threads,
// so that the processor time measured is this process's own.
class Load {
 public:
  explicit Load(int processes) {
    for (int i = 0; i < processes; ++i) {
      const pid_t child = fork();
      if (child == 0) {
        for (volatile std::uint64_t n = 0;;) n = n + 1;
      }
      if (child > 0) children_.push_back(child);
    }
  }
  ~Load() {
    for (const pid_t child : children_) kill(child, SIGKILL);
    for (const pid_t child : children_) waitpid(child, nullptr, 0);
  }
  Load(const Load&) = delete;
  Load& operator=(const Load&) = delete;

 private:
  std::vector<pid_t> children_;
};

double processorSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  const auto seconds = [](const timeval& t) { return double(t.tv_sec) + double(t.tv_usec) * 1e-6; };
  return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

struct Arguments {
  vemu::Look look = vemu::Look::sharp;
  int load = 0;
  double speed = 1;
};

Arguments readArguments(int argc, char** argv) {
  Arguments arguments;
  bool wrong = argc % 2 == 0;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view name = argv[i];
    const auto look = vemu::lookNamed(argv[i + 1]);
    if (name == "--load") {
      arguments.load = std::atoi(argv[i + 1]);
    } else if (name == "--speed") {
      arguments.speed = std::atof(argv[i + 1]);
    } else if (name == "--look" && look) {
      arguments.look = *look;
    } else {
      wrong = true;
    }
  }
  if (wrong || arguments.speed < 0.25 || arguments.speed > 4) {
    std::fprintf(stderr, "usage: vemu_pacing [--look crt|sharp] [--load N] [--speed X]\n");
    std::exit(2);
  }
  return arguments;
}

}  // namespace

int main(int argc, char** argv) {
  const Arguments arguments = readArguments(argc, argv);
  const int loadThreads = arguments.load;
  const Nominal nominal = nominalRun();

  const std::unique_ptr<vemu::SdlWindow> window = openWindow(arguments.look);
  const Load load(loadThreads);
  // The virtual host's time of day: the random field and the rays, whose drawing takes longer
  // or shorter with it, come out as in the nominal run.
  vemu::LiveHostOptions options;
  options.timeOfDay = vemu::nominalTimeOfDay;
  options.speed = arguments.speed;
  const double processorBefore = processorSeconds();
  WallClockObserver observer;  // made with the host: period time starts then too
  vemu::LiveRunner intro(options, &observer);
  const vemu::Outcome outcome = present(window.get(), intro);
  intro.stop(outcome.status);
  const std::vector<SceneTime> wall = sceneTimes(observer);
  const double wallSeconds = wall.empty() ? 0 : wall.back().end;
  const double busy = processorSeconds() - processorBefore;  // intro and presenter

  std::printf("load: %d spinning processes on %u cores; look %s\n", loadThreads,
              std::thread::hardware_concurrency(),
              window ? std::string(vemu::lookName(window->shownLook())).c_str() : "none");
  std::printf("speed %.2f: each scene against its nominal duration / %.2f\n", arguments.speed,
              arguments.speed);
  std::printf("%-26s %10s %10s %8s\n", "scene", "nominal s", "wall s", "ratio");
  double lowest = 2, highest = 0;
  for (std::size_t i = 0; i < nominal.scenes.size() && i < wall.size(); ++i) {
    const double n =
        (nominal.scenes[i].end - (i ? nominal.scenes[i - 1].end : 0)) / arguments.speed;
    const double w = wall[i].end - (i ? wall[i - 1].end : 0);
    const double ratio = w / n;
    lowest = std::min(lowest, ratio);
    highest = std::max(highest, ratio);
    std::printf("%-26s %10.3f %10.3f %8.5f\n", nominal.scenes[i].name.c_str(), n, w, ratio);
  }
  const double n = nominal.scenes.back().end / arguments.speed, w = wallSeconds;
  std::printf("%-26s %10.3f %10.3f %8.5f\n", "whole intro", n, w, w / n);
  std::printf("scenes %.5f-%.5f (goal 0.998-1.002), whole %.5f (goal 0.999-1.001)\n", lowest,
              highest, w / n);
  std::printf("processor time %.3f s over %.3f s: %.2f %% of one core (goal under 5 %%)\n", busy,
              wallSeconds, 100 * busy / wallSeconds);
  std::printf("loopsPerSecond %.0f, on the virtual host %.0f\n", double(observer.loopsPerSecond),
              double(nominal.loopsPerSecond));
  const double behind = double(intro.fallenBehind()) * 1e-9;
  if (behind > 0) std::printf("FELL BEHIND nominal time by %.3f s\n", behind);
  return outcome.status;
}
