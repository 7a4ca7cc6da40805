#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/capture/progress.h"
#include "platform/capture/recorder.h"
#include "platform/picture/picture_feed.h"
#include "platform/virtual/virtual_host.h"
#include "screen/screen.h"

namespace vemu::capture {

// The part of a run a capture records: from `from` to `to`, both refreshes.
struct RecordedPart {
  std::int64_t from = 0;
  std::int64_t to = PeriodTime::never;
};

// The virtual host of a capture, and the run's observer: it hands what the run shows to the
// recorders, the monitor's picture at every refresh only when one of them wants it, within
// the part of the run recorded, with times counted from its start; its end ends the run. A
// recorder's failure or a stop signal ends the intro at once, the way the program's own end
// does.
class CaptureHost : public VirtualHost, public Observer {
 public:
  CaptureHost(VirtualHostOptions options, std::vector<Recorder*> recorders,
              const std::atomic<int>& stopSignal, ProgressBar* progress, RecordedPart range = {});

  // The picture at time 0, before the intro has done anything; the intro observed by this
  // host must have been made.
  void begin();

  // After the run: the signal that stopped it (0: none), a recorder's error, whether the
  // program reached its end, and the names of the start-up and the scenes that ended.
  int stoppedBy() const { return stoppedBy_; }
  const std::string& failure() const { return failure_; }
  bool programEnded() const { return programEnded_; }
  // Whether the run reached the end of the recorded part before the program's end.
  bool rangeEnded() const { return rangeEnded_; }
  // How long the recorded part lasted, so far.
  std::int64_t recorded() const;
  const std::vector<std::string>& scenes() const { return scenes_; }

  void watch(const Display& display) override { display_ = &display; }
  void operation(const Operation& operation) override;
  void waitStarts(const Screen& screen, float limit, std::uint64_t iterations) override;
  void sceneEnds(const Screen& screen, std::string_view scene) override;
  void programEnds(const Screen&) override;

 protected:
  void refresh(std::int64_t time) override;

 private:
  void samplePicture(std::int64_t time);
  // Runs a recorder call; its error ends the intro.
  template <typename Call>
  void guarded(Call call);

  std::vector<Recorder*> recorders_;
  bool wantPictures_ = false;
  bool wantOperations_ = false;
  const std::atomic<int>& stopSignal_;
  ProgressBar* progress_;
  const Display* display_ = nullptr;

  PictureFeed feed_;
  bool recording() const { return now() >= range_.from && now() < range_.to; }

  RecordedPart range_;
  bool rangeEnded_ = false;
  int waits_ = 0;
  std::vector<std::string> scenes_;
  int stoppedBy_ = 0;
  std::string failure_;
  bool programEnded_ = false;
};

}  // namespace vemu::capture
