#include "platform/capture/capture_host.h"

#include <algorithm>

#include "platform/png/output_error.h"
#include "screen/errors.h"

namespace vemu::capture {

CaptureHost::CaptureHost(VirtualHostOptions options, std::vector<Recorder*> recorders,
                         const std::atomic<int>& stopSignal, ProgressBar* progress)
    : VirtualHost(options),
      recorders_(std::move(recorders)),
      stopSignal_(stopSignal),
      progress_(progress) {
  wantPictures_ = std::any_of(recorders_.begin(), recorders_.end(),
                              [](const Recorder* r) { return r->wantsPictures(); });
}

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
  if (!wantPictures_) return;
  screen_->display().snapshot(*frame_);
  showFrame(*frame_, now(), *shown_);
  guarded([&](Recorder& r) { r.picture(*shown_, now(), true); });
}

void CaptureHost::refresh(std::int64_t time) {
  if (const int signal = stopSignal_.load(std::memory_order_relaxed)) {
    stoppedBy_ = signal;
    throw ProgramEnd{128 + signal};
  }
  if (progress_) progress_->update(time, static_cast<int>(scenes_.size()));
  if (wantPictures_) samplePicture(time);
}

void CaptureHost::samplePicture(std::int64_t time) {
  screen_->display().snapshot(*frame_);
  showFrame(*frame_, time, *next_);
  const bool changed = !(*next_ == *shown_);
  if (changed) std::swap(shown_, next_);
  guarded([&](Recorder& r) { r.picture(*shown_, time, changed); });
}

void CaptureHost::waitStarts(float limit, std::uint64_t iterations) {
  const WaitStart wait{
      ++waits_, static_cast<int>(scenes_.size()), limit, iterations, now(), screen_->display()};
  guarded([&](Recorder& r) { r.waitStarts(wait); });
}

void CaptureHost::sceneEnds(std::string_view scene) {
  endScene(scene);
}

void CaptureHost::programEnds() {
  programEnded_ = true;
}

void CaptureHost::endScene(std::string_view name) {
  const SceneEnd end{static_cast<int>(scenes_.size()), name, now(), screen_->display(),
                     screen_->state()};
  scenes_.emplace_back(name);
  guarded([&](Recorder& r) { r.sceneEnds(end); });
}

}  // namespace vemu::capture
