#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/staged_path.h"
#include "platform/picture/picture.h"
#include "screen/display.h"
#include "screen/observer.h"
#include "screen/screen.h"

namespace vemu::capture {

// A wait of the intro is starting.
struct WaitStart {
  int index = 0;  // counted from 1
  int scene = 0;  // the running scene: 0 the start-up, then 1, 2, ... in the order they play
  float limit = 0;
  std::uint64_t iterations = 0;
  std::int64_t time = 0;
  const Display& display;
};

// The start-up or a scene has ended.
struct SceneEnd {
  int scene = 0;
  std::string_view name;
  std::int64_t time = 0;
  const Display& display;
  const ScreenState& state;
};

// One output of a capture. It sees the run through these calls and writes its output where its
// StagedPath says; the capture puts all outputs in place together. Every call may throw
// OutputError.
class Recorder {
 public:
  virtual ~Recorder() = default;

  // Whether it records what the window shows; the display is only sampled when one does.
  virtual bool wantsPictures() const { return false; }
  // The picture the window shows from `time` on: at time 0 and at every refresh boundary.
  // `changed` tells whether it differs from the one before.
  virtual void picture(const Picture&, std::int64_t /*time*/, bool /*changed*/) {}
  // Whether it reads the screen services the intro calls; they are only passed on when one does.
  virtual bool wantsOperations() const { return false; }
  // A screen service is about to be carried out at `time`.
  virtual void operation(const Operation&, std::int64_t /*time*/) {}
  virtual void waitStarts(const WaitStart&) {}
  virtual void sceneEnds(const SceneEnd&) {}
  // The program has ended at `time`; `scenes` names the start-up and the scenes by number. It
  // writes the rest and closes what it wrote.
  virtual void finish(std::int64_t /*time*/, const std::vector<std::string>& /*scenes*/) {}
  // Where its output goes; none for standard output.
  virtual StagedPath* output() = 0;
  // After finish: one line on what it wrote, for a terminal; empty for none.
  virtual std::string summary() const { return {}; }
};

}  // namespace vemu::capture
