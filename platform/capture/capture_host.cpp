/*
 * Turns a run of the intro into calls on a list of recorders. After begin has given the picture at
 * time 0, refresh samples the later ones and the observer methods pass on the events between, each
 * held against the recorded part and timed from its start. Throwing ProgramEnd from refresh or
 * guarded cuts the run short, with the cause left in a member to be read afterwards.
 */
#include "platform/capture/capture_host.h"

#include <algorithm>

#include "platform/output_error/output_error.h"
#include "screen/errors.h"

namespace vemu::capture {

CaptureHost::CaptureHost(VirtualHostOptions options, std::vector<Recorder*> recorders,
                         const std::atomic<int>& stopSignal, ProgressBar* progress,
                         RecordedPart range)
    : VirtualHost(options),
      recorders_(std::move(recorders)),
      stopSignal_(stopSignal),
      progress_(progress),
      range_(range) {
  wantPictures_ = std::any_of(recorders_.begin(), recorders_.end(),
                              [](const Recorder* r) { return r->wantsPictures(); });
  wantOperations_ = std::any_of(recorders_.begin(), recorders_.end(),
                                [](const Recorder* r) { return r->wantsOperations(); });
}

// Recorders are called in list order, and the first OutputError keeps the call from those after
// it. The message is stored first because the status thrown does not carry it.
template <typename Call>
void CaptureHost::guarded(Call call) {
  try {
    for (Recorder* r : recorders_) call(*r);
  } catch (const OutputError& error) {
    failure_ = error.what();
    throw ProgramEnd{failureStatus};
  }
}

void CaptureHost::begin() {
  // A part that starts later gets its first picture from samplePicture instead.
  if (!wantPictures_ || range_.from > 0) return;
  feed_.refresh(*display_, now());
  guarded([&](Recorder& r) { r.picture(feed_.picture(), now(), true); });
}

void CaptureHost::refresh(std::int64_t time) {
  if (const int signal = stopSignal_.load(std::memory_order_relaxed)) {
    stoppedBy_ = signal;
    throw ProgramEnd{128 + signal};
  }
  if (progress_) progress_->update(time, static_cast<int>(scenes_.size()));
  // Tested before the sampling, so the refresh at `to` itself is not recorded.
  if (time >= range_.to) {
    rangeEnded_ = true;
    throw ProgramEnd{0};
  }
  if (wantPictures_ && time >= range_.from) samplePicture(time);
}

void CaptureHost::samplePicture(std::int64_t time) {
  feed_.refresh(*display_, time);
  // The recorded part's first picture is all new, whatever came before it.
  const bool first = time == range_.from && range_.from > 0;
  guarded([&](Recorder& r) {
    r.picture(feed_.picture(), time - range_.from, first || feed_.changed());
  });
}

// For a part from 2 s to 5 s, now() at 4 s gives 2 s, and at 1 s gives 0 rather than a negative
// length.
std::int64_t CaptureHost::recorded() const {
  return std::max<std::int64_t>(0, std::min(now(), range_.to) - range_.from);
}

void CaptureHost::operation(const Operation& operation) {
  if (!wantOperations_ || !recording()) return;
  guarded([&](Recorder& r) {
    if (r.wantsOperations()) r.operation(operation, now() - range_.from);
  });
}

void CaptureHost::waitStarts(const Screen& screen, float limit, std::uint64_t iterations) {
  // Counted outside the part too, so a wait's number is its place in the whole run.
  ++waits_;
  if (!recording()) return;
  const WaitStart wait{
      waits_,          static_cast<int>(scenes_.size()), limit, iterations, now() - range_.from,
      screen.display()};
  guarded([&](Recorder& r) { r.waitStarts(wait); });
}

void CaptureHost::sceneEnds(const Screen& screen, std::string_view scene) {
  // Built before the name is added, so the number is the scene's own index, 0 for the first. Names
  // are added whatever the part holds, which keeps later indexes right.
  const SceneEnd end{static_cast<int>(scenes_.size()), scene, now() - range_.from, screen.display(),
                     screen.state()};
  scenes_.emplace_back(scene);
  // A scene that ends at the very start of the part belongs to the part before it.
  if (now() <= range_.from && range_.from > 0) return;
  if (now() >= range_.to) return;
  guarded([&](Recorder& r) { r.sceneEnds(end); });
}

void CaptureHost::programEnds(const Screen&) {
  programEnded_ = true;
}

}  // namespace vemu::capture
