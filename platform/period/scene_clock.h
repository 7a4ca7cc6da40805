#pragma once

#include <array>
#include <atomic>
#include <functional>
#include <string_view>

#include "screen/observer.h"

namespace vemu {

// Observes when each scene of a run ends, in seconds on a clock of the caller's choosing (period
// time, or the real clock). The intro's thread records; any other thread may read the ends
// recorded so far, at any time.
class SceneClock : public Observer {
 public:
  static constexpr int capacity = 16;  // the intro has fewer scenes than that
  using Seconds = std::function<double()>;

  explicit SceneClock(Seconds seconds) : seconds_(std::move(seconds)) {}

  void sceneEnds(const Screen&, std::string_view scene) override { record(scene, seconds_()); }
  // Keeps the first `capacity` ends.
  void record(std::string_view scene, double seconds);

  int size() const { return size_.load(std::memory_order_acquire); }
  // Entry i, for i < size(). The name is a NUL-terminated copy.
  const char* name(int i) const { return entries_[index(i)].name.data(); }
  double seconds(int i) const { return entries_[index(i)].seconds; }

 private:
  struct Entry {
    std::array<char, 32> name{};
    double seconds = 0;
  };
  static std::size_t index(int i) { return static_cast<std::size_t>(i); }

  Seconds seconds_;
  std::array<Entry, capacity> entries_{};
  std::atomic<int> size_{0};
};

}  // namespace vemu
