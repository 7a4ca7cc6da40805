#pragma once

#include <array>
#include <atomic>
#include <string_view>

namespace vemu {

// The name the last scene's end is kept under: that scene ends the program itself, so its end
// arrives as the program's end rather than as a scene's.

// When each scene ended, in seconds since the intro started. One thread records; any other
// thread may read the entries recorded so far, at any time.
class SceneLog {
 public:
  static constexpr int capacity = 16;

  // Keeps the first `capacity` ends; the intro has fewer scenes than that.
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

  std::array<Entry, capacity> entries_{};
  std::atomic<int> size_{0};
};

}  // namespace vemu
