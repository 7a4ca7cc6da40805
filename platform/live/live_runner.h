#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/player/playback.h"
#include "screen/display.h"
#include "screen/observer.h"

namespace vemu {

// The intro playing on a thread of its own on a live host, from the runner's making until it
// ends or is stopped. A presenter on another thread reads the display, controls the intro and
// asks whether it has ended; stopping or destroying the runner waits for the thread to end. A
// seek back plays the intro again on a new host, on the same thread, and a seek after the end
// plays it again on a new thread.
class LiveRunner : public Transport {
 public:
  // `observer`, if any, must outlive the runner and sees every run it plays; period time starts
  // now.
  explicit LiveRunner(LiveHostOptions options = {}, Observer* observer = nullptr);
  ~LiveRunner() override { stop(1); }
  LiveRunner(const LiveRunner&) = delete;
  LiveRunner& operator=(const LiveRunner&) = delete;

  // The rest from the presenter's one thread.

  // The display of the intro playing now, valid until the next call; while a seek is on its way,
  // none, so that the picture goes straight to the seek's moment.
  const Display* display();
  // A consistent copy of what the monitor shows now; while a seek is on its way, nothing (false,
  // `frame` as it was).
  bool snapshot(Display::Frame& frame) const;

  // How the intro ended, once it has.
  std::optional<Outcome> outcome() const;

  // Makes the intro end now with `status` unless it already has, and waits for its thread.
  void stop(int status);

  // As LiveHost's, on the host playing now.
  void seek(std::int64_t periodTime) override;
  bool seeking() const;
  void setPaused(bool paused) override;
  bool paused() const override;
  void setSpeed(double speed) override;
  double speed() const override;
  std::int64_t position() const override;
  bool ended() const override { return ended_.load(std::memory_order_acquire); }
  std::optional<LiveHost::Standstill> standstill() const;
  // Once ended: how far the run fell behind nominal time (StepKeeper::fallenBehind).
  std::int64_t fallenBehind() const;

 private:
  void begin(const LiveHostOptions& options);
  // Whether a seek is on its way, with the lock held.
  bool onTheWay() const;
  void play();
  // After a run: whether another is to play, which then is ready.
  bool playAgain();

  Observer* observer_;
  mutable std::mutex mutex_;  // guards the host and intro against their replacement
  std::unique_ptr<LiveHost> host_;
  std::unique_ptr<Intro> intro_;
  // The runs a seek back has replaced, kept until the presenter's next call, since it may still
  // be reading their display.
  std::vector<std::pair<std::unique_ptr<Intro>, std::unique_ptr<LiveHost>>> replaced_;
  Outcome outcome_;
  bool stopped_ = false;
  std::atomic<bool> ended_{false};
  std::thread thread_;
};

}  // namespace vemu
