#include "platform/live/live_host.h"

#include <algorithm>

#include "platform/period/local_time.h"
#include "screen/errors.h"

namespace vemu {

LiveHost::LiveHost(LiveHostOptions options)
    : PeriodTime(options.tickPhaseNanoseconds),
      options_(options),
      timeOfDay_(options.timeOfDay),
      clock_(options.clock ? *options.clock : monotonic_),
      keeper_(clock_, options.steps, options.speed),
      paused_(options.paused),
      speed_(options.speed) {
  pauseAsked_.store(options.paused, std::memory_order_relaxed);
  if (options.start > 0) {
    seeksAsked_.store(1, std::memory_order_relaxed);
    seekMoment_.store(options.start, std::memory_order_relaxed);
    beginSeek(options.start, 1);
  }
}

void LiveHost::spend(std::int64_t nanoseconds) {
  advance(nanoseconds);
  stopIfRequested();
}

void LiveHost::aboutToShow() {
  // A seek runs freely to its moment, and an intro that the host has ended shuts down at once;
  // otherwise the change waits for the refresh that first shows it (the first one after now),
  // unless the real clock is there already.
  if (options_.steps.holdChanges && seekTo_ < 0 && !ending() && now() >= shownUntil_) {
    keepStepTo(periodTimeOfRefresh(firstRefreshFrom(now() + 1)));
    takeAsked();
    scheduleNextEvent();
  }
  changes_.fetch_add(1, std::memory_order_release);
}

void LiveHost::keepUp() {
  if (seekTo_ < 0 && !ending()) {
    keepStepTo(now());
    takeAsked();
    scheduleNextEvent();
  }
}

void LiveHost::momentPasses(std::int64_t) {
  // While seeking, the only moment is the seek's own. Otherwise checked against the real clock
  // at the period time reached, which after a long screen operation is well past the moment.
  if (seekTo_ >= 0) {
    arrive();
  } else {
    keepStepTo(now());
  }
  takeAsked();
}

void LiveHost::keepStepTo(std::int64_t until) {
  nextCheck_ = keeper_.keepStep(until);
  shownUntil_ = until;
}

void LiveHost::takeAsked() {
  position_.store(now(), std::memory_order_relaxed);
  for (;;) {
    stopIfRequested();
    if (changesAsked_.load(std::memory_order_acquire)) takeChanges();
    if (seekTo_ >= 0) {
      nextCheck_ = seekTo_;
      return;
    }
    if (!pauseAsked_.load(std::memory_order_acquire) || !standStill()) break;
  }
}

void LiveHost::takeChanges() {
  std::unique_lock lock(askMutex_);
  changesAsked_.store(false, std::memory_order_relaxed);
  if (speedAsked_) {
    keeper_.setSpeed(*speedAsked_, now());
    speedAsked_.reset();
  }
  if (!seekAsked_) return;
  const std::int64_t to = *seekAsked_;
  seekAsked_.reset();
  const std::uint64_t number = seeksAsked_.load(std::memory_order_relaxed);
  lock.unlock();
  if (to < now()) {
    // Back: nothing undoes what the intro has done, so it plays again from its start.
    restartAt_ = to;
    throw ProgramEnd{0};
  }
  beginSeek(to, number);
  if (to == now()) arrive();
}

void LiveHost::beginSeek(std::int64_t to, std::uint64_t number) {
  seekTo_ = to;
  seekNumber_ = number;
  nextCheck_ = to;
  scheduleNextEvent();
}

void LiveHost::arrive() {
  seekTo_ = -1;
  keeper_.placeNow(now());
  keepStepTo(now());
  seeksReached_.store(seekNumber_, std::memory_order_release);
}

bool LiveHost::mustStandStill() const {
  return paused_ && !seekAsked_;
}

bool LiveHost::standStill() {
  std::unique_lock lock(askMutex_);
  if (mustStandStill()) {
    const std::int64_t from = clock_.now();
    standing_ = true;
    ++standstills_;
    // On the clock, so that a page whose one thread must not block yields meanwhile; a resume,
    // a seek or a stop interrupts the sleep (or the next one, should it come first).
    while (mustStandStill() && !stopRequested_.load(std::memory_order_relaxed)) {
      lock.unlock();
      clock_.sleepUntil(never);
      lock.lock();
    }
    standing_ = false;
    const std::int64_t stood = clock_.now() - from;
    keeper_.moveTimeline(stood);
    pausedFor_ += stood;
  }
  const bool seekAsked = seekAsked_.has_value();
  lock.unlock();
  stopIfRequested();
  return seekAsked;
}

void LiveHost::setPaused(bool paused) {
  {
    std::lock_guard lock(askMutex_);
    paused_ = paused;
    pauseAsked_.store(paused, std::memory_order_release);
  }
  if (!paused) clock_.interrupt();
}

bool LiveHost::paused() const {
  std::lock_guard lock(askMutex_);
  return paused_;
}

std::optional<LiveHost::Standstill> LiveHost::standstill() const {
  std::lock_guard lock(askMutex_);
  if (!standing_) return std::nullopt;
  return Standstill{now(), standstills_};
}

void LiveHost::seek(std::int64_t periodTime) {
  {
    std::lock_guard lock(askMutex_);
    seekAsked_ = std::max<std::int64_t>(0, periodTime);
    seekMoment_.store(*seekAsked_, std::memory_order_relaxed);
    seeksAsked_.fetch_add(1, std::memory_order_relaxed);
    changesAsked_.store(true, std::memory_order_release);
  }
  clock_.interrupt();
}

bool LiveHost::seeking() const {
  return seeksReached_.load(std::memory_order_acquire) !=
         seeksAsked_.load(std::memory_order_relaxed);
}

void LiveHost::setSpeed(double speed) {
  {
    std::lock_guard lock(askMutex_);
    speedAsked_ = speed;
    speed_.store(speed, std::memory_order_relaxed);
    changesAsked_.store(true, std::memory_order_release);
  }
  // A long sleep at a slow speed is measured again at the new one.
  clock_.interrupt();
}

double LiveHost::speed() const {
  return speed_.load(std::memory_order_relaxed);
}

std::int64_t LiveHost::position() const {
  if (seeking()) return seekMoment_.load(std::memory_order_relaxed);
  return position_.load(std::memory_order_relaxed);
}

std::optional<std::int64_t> LiveHost::restartAt() const {
  if (restartAt_) return restartAt_;
  const std::int64_t asked = seekMoment_.load(std::memory_order_relaxed);
  if (seeking() && asked < now()) return asked;
  return std::nullopt;
}

LiveHostOptions LiveHost::restartOptions() const {
  LiveHostOptions options = options_;
  options.timeOfDay = timeOfDay_;
  options.start = restartAt().value_or(0);
  std::lock_guard lock(askMutex_);
  options.paused = paused_;
  options.speed = speed_.load(std::memory_order_relaxed);
  return options;
}

TimeOfDay LiveHost::timeOfDay() {
  // Read once: a run played again for a seek back draws the same random numbers.
  if (!timeOfDay_) timeOfDay_ = localTimeOfDay();
  return *timeOfDay_;
}

void LiveHost::requestStop(int status) {
  stopStatus_.store(status, std::memory_order_relaxed);
  stopRequested_.store(true, std::memory_order_release);
  clock_.wake();
}

void LiveHost::stopNow() {
  stopRequested_.load(std::memory_order_acquire);  // pairs with the release in requestStop
  throw ProgramEnd{stopStatus_.load(std::memory_order_relaxed)};
}

}  // namespace vemu
