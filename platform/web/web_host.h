#pragma once

#include <chrono>
#include <string_view>

#include "platform/live/live_host.h"
#include "platform/web/scene_log.h"
#include "screen/observer.h"

namespace vemu {

// The live host as it plays in a page: the desktop's period time, clock and time of day, which
// run unchanged on a browser's worker, and a log of when each scene ended, for the page's
// benchmark mode.
class WebHost : public LiveHost, public Observer {
 public:
  // The log's times count from now, as period time does.
  explicit WebHost(const LiveHostOptions& options = {})
      : LiveHost(options), start_(std::chrono::steady_clock::now()) {}

  void sceneEnds(std::string_view scene) override { noteEnd(scene); }

  // Logs the end of a stage of the play that is not one of the intro's scenes.
  void noteEnd(std::string_view stage);

  const SceneLog& scenes() const { return scenes_; }

 private:
  std::chrono::steady_clock::time_point start_;
  SceneLog scenes_;
};

}  // namespace vemu
