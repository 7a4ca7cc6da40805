/*
 * Finds out when each scene runs by playing the intro on a virtual host and reading that host's
 * clock whenever a scene ends. The observer hears only of ends, so a scene starts where the one
 * before it ended, and the first at 0.
 */
#include "platform/moments/scene_table.h"

#include "driver/intro.h"
#include "platform/period/period_time.h"
#include "platform/virtual/virtual_host.h"
#include "screen/observer.h"

namespace vemu {

namespace {

class SceneEnds : public Observer {
 public:
  explicit SceneEnds(const VirtualHost& host) : host_(host) {}
  void sceneEnds(const Screen&, std::string_view scene) override {
    const std::int64_t start = scenes.empty() ? 0 : scenes.back().start + scenes.back().length;
    scenes.push_back(SceneSpan{std::string(scene), start, host_.now() - start});
  }
  std::vector<SceneSpan> scenes;

 private:
  const VirtualHost& host_;
};

}  // namespace

std::vector<SceneSpan> sceneTable(TimeOfDay timeOfDay) {
  VirtualHostOptions options;
  options.timeOfDay = timeOfDay;
  VirtualHost host(options);
  SceneEnds ends(host);
  Intro(host, &ends).run();
  return ends.scenes;
}

std::span<const std::string_view> sceneNames() {
  return Intro::sceneNames();
}

const SceneSpan* sceneAt(const std::vector<SceneSpan>& scenes, std::int64_t t) {
  const SceneSpan* at = nullptr;
  // This relies on the scenes being in order of start: the last one begun wins. The result is null
  // before the first start or for an empty table, and points into `scenes` otherwise.
  for (const SceneSpan& scene : scenes) {
    if (scene.start <= t) at = &scene;
  }
  return at;
}

}  // namespace vemu
