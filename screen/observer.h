#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace vemu {

class Display;
class Screen;

// One call of a screen service, for observers that list what the intro does. The arguments are
// the ones the service was given; an absent optional argument is NaN. `text` is only valid for
// the length of the call.
struct Operation {
  std::string_view name;
  std::array<double, 5> args{};
  int argCount = 0;
  std::string_view text;
};

// Watches a run of the intro on the intro's own thread, for tests, captures and benchmarks.
// Optional: a run without one costs nothing for it. Every call comes before the intro goes on,
// and the moments a recorder keeps come with the run's screen, its display and its state.
class Observer {
 public:
  virtual ~Observer() = default;

  // The display the run draws on, before anything is drawn; an observer that looks at the
  // pages between its other calls (at a refresh, say) keeps it. Presenters take it from the
  // intro instead (Screen::display()).
  virtual void watch(const Display&) {}
  // A screen service is about to be carried out.
  virtual void operation(const Operation&) {}
  // A wait starts: the limit it was given and the iterations it runs.
  virtual void waitStarts(const Screen&, float /*limit*/, std::uint64_t /*iterations*/) {}
  // The start-up or a scene has ended; the last scene's end comes right before programEnds.
  virtual void sceneEnds(const Screen&, std::string_view /*scene*/) {}
  // The program is about to end: the graphics are still on the display.
  virtual void programEnds(const Screen&) {}
};

}  // namespace vemu
