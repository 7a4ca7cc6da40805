#pragma once

#include <cstdint>
#include <string_view>

#include "platform/live/live_host.h"
#include "platform/web/scene_log.h"
#include "screen/observer.h"

namespace vemu {

// The live host as it plays in a page: the desktop's period time and time of day, kept in step
// with the page's clock, and a log of when each scene ended, for the page's benchmark mode.
class WebHost : public LiveHost, public Observer {
 public:
  // Period time and the log's times count from now on `clock`, which must outlive the host.
  WebHost(WallClock& clock, LiveHostOptions options = {});

  void sceneEnds(std::string_view scene) override { noteEnd(scene); }

  // Logs the end of a stage of the play that is not one of the intro's scenes.
  void noteEnd(std::string_view stage);

  const SceneLog& scenes() const { return scenes_; }

 private:
  WallClock& clock_;
  std::int64_t start_;
  SceneLog scenes_;
};

}  // namespace vemu
