#include "platform/sdl/pacer.h"

namespace vemu {

std::optional<FramePacer::Clock::time_point> FramePacer::frameShown(Clock::time_point now) {
  if (trustVsync_) noticeQuickPresents(now);
  if (!trustVsync_) return nextDeadline(now);
  // The present returned at a vertical blank: the next refresh is one period on.
  deadline_ = now;
  return std::nullopt;
}

FramePacer::Clock::time_point FramePacer::frameSkipped(Clock::time_point now) {
  // A gap between presents says nothing about whether they wait for the refresh.
  lastPresent_.reset();
  return nextDeadline(now);
}

void FramePacer::noticeQuickPresents(Clock::time_point now) {
  const auto quick = std::chrono::duration_cast<Clock::duration>(refresh_ * quickFraction);
  const bool isQuick = lastPresent_ && now - *lastPresent_ < quick;
  lastPresent_ = now;
  quickPresents_ = isQuick ? quickPresents_ + 1 : 0;
  if (quickPresents_ < quickPresentsToDistrust) return;
  // From here on the grid paces; it starts with this frame.
  trustVsync_ = false;
  deadline_.reset();
}

FramePacer::Clock::time_point FramePacer::nextDeadline(Clock::time_point now) {
  // The grid stays put while frames are on time; after a late one it starts again from now,
  // rather than rushing through the missed deadlines.
  const Clock::duration period = trustVsync_ ? refresh_ : sixtyHertz;
  deadline_ = deadline_ ? *deadline_ + period : now + period;
  if (*deadline_ <= now) deadline_ = now + period;
  return *deadline_;
}

}  // namespace vemu
