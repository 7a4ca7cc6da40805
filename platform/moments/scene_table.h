#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "screen/host.h"

namespace vemu {

// One scene of a run: its name as the intro reports its end, and where it lies in period time.
struct SceneSpan {
  std::string name;
  std::int64_t start = 0;
  std::int64_t length = 0;
};

// The start-up and the scenes of a run at this time of day, in order, from the intro itself on
// the virtual host (a fraction of a second).
std::vector<SceneSpan> sceneTable(TimeOfDay timeOfDay);

// The names of the start-up and the scenes, in order: the same at every time of day, from the
// intro's own table, without a run.
std::span<const std::string_view> sceneNames();

// The scene that period time `t` falls in; the last one from its start on.
const SceneSpan* sceneAt(const std::vector<SceneSpan>& scenes, std::int64_t t);

}  // namespace vemu
