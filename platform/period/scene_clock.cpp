#include "platform/period/scene_clock.h"

#include <algorithm>

namespace vemu {

void SceneClock::record(std::string_view scene, double seconds) {
  const int n = size_.load(std::memory_order_relaxed);
  if (n >= capacity) return;
  Entry& entry = entries_[index(n)];
  const std::size_t length = std::min(scene.size(), entry.name.size() - 1);
  std::copy_n(scene.data(), length, entry.name.data());
  entry.name[length] = '\0';
  entry.seconds = seconds;
  // Publishes the entry: a reader that sees the new size sees all of it.
  size_.store(n + 1, std::memory_order_release);
}

}  // namespace vemu
