#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "driver/intro.h"
#include "platform/virtual/virtual_host.h"
#include "support/recording_host.h"

namespace vemu::test {

// One screen operation of a run: the scene it falls in, its arguments, and when it starts.
struct Step {
  std::size_t index = 0;  // its place among all the run's operations
  Scene scene = Scene::startUp;
  std::string name;
  std::array<double, 5> args{};
  std::string text;
  double seconds = 0;  // virtual time

  bool is(std::string_view n) const { return name == n; }
  double arg(std::size_t i) const { return args.at(i); }
};
using Steps = std::vector<Step>;

// The steps that pass a test; those of one scene, or only those with one name.
Steps where(const Steps& steps, const std::function<bool(const Step&)>& keep);
Steps in(const Steps& steps, Scene scene, std::string_view name = {});
// The first step with the name after (not at) `index` in the run; nullptr if there is none.
const Step* firstAfter(const Steps& steps, std::size_t index, std::string_view name);

// The whole intro played once on a recording host, every operation kept as a step. What the
// pages showed at a moment comes from playing the same run again: on the virtual host every run
// with the same options is identical, so the steps are the same ones.
class RecordedRun {
 public:
  explicit RecordedRun(VirtualHostOptions options = {});

  Steps in(Scene scene, std::string_view name = {}) const { return test::in(steps, scene, name); }

  // Plays the run again and shows the host just before each of `at` is carried out.
  void replay(const Steps& at,
              const std::function<void(const Step&, const RecordingHost&)>& look) const;
  // Plays the run again and shows the host at every refresh boundary, with the last step begun
  // before it (nullptr before the first).
  void replayRefreshes(const std::function<void(const Step*, const RecordingHost&)>& look) const;
  // Page k just before each of `at`, in the run's order.
  std::vector<Display::Page> pagesBefore(const Steps& at, int k = 0) const;
  Display::Page pageBefore(const Step& step, int k = 0) const { return pagesBefore({step}, k)[0]; }

  RecordingHost host;  // as the run left it: the log, the pages at each scene's end
  Intro intro;
  Outcome outcome;
  Steps steps;

 private:
  VirtualHostOptions options_;
};

}  // namespace vemu::test
