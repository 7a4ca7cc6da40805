#pragma once

#include <chrono>
#include <optional>

namespace vemu {

// Paces the presenter to the display's refreshes without spinning. While a present waits for
// the vertical blank (vsync) it needs nothing more; a renderer that claims vsync but returns
// at once, as on a virtual X server, is noticed after a few quick presents, and from then on
// the presenter sleeps to the deadlines of a fixed 60 Hz grid. A refresh without a present
// (nothing changed) always sleeps to the next deadline.
class FramePacer {
 public:
  using Clock = std::chrono::steady_clock;

  static constexpr Clock::duration sixtyHertz = std::chrono::nanoseconds(1'000'000'000 / 60);

  // `refresh` is the display's refresh period as far as it is known.
  explicit FramePacer(bool vsyncClaimed, Clock::duration refresh = sixtyHertz)
      : trustVsync_(vsyncClaimed), refresh_(refresh) {}

  // A present has just returned at `now`: the time to sleep until before the next refresh,
  // or nothing when the present itself waits for the refresh.
  std::optional<Clock::time_point> frameShown(Clock::time_point now);
  // This refresh had nothing new to show: the time to look again.
  Clock::time_point frameSkipped(Clock::time_point now);

  bool pacedByVsync() const { return trustVsync_; }

 private:
  // Presents closer together than this fraction of the refresh period did not wait for it.
  static constexpr double quickFraction = 0.75;
  static constexpr int quickPresentsToDistrust = 3;

  void noticeQuickPresents(Clock::time_point now);
  Clock::time_point nextDeadline(Clock::time_point now);

  bool trustVsync_;
  Clock::duration refresh_;
  int quickPresents_ = 0;
  std::optional<Clock::time_point> lastPresent_;
  std::optional<Clock::time_point> deadline_;
};

}  // namespace vemu
