/*
 * Plays the intro on its own thread and swaps host and intro together when a seek back needs a
 * fresh run. The thread loops over runs until none is to follow, then publishes the outcome and
 * raises ended_. The presenter's controls reach the current host under mutex_, so a swap cannot
 * happen in the middle of a call. A seek after the end instead joins the finished thread and
 * begins anew.
 */
#include "platform/live/live_runner.h"

#include <exception>

#include "platform/player/runs.h"
#include "screen/errors.h"

namespace vemu {

LiveRunner::LiveRunner(LiveHostOptions options, Observer* observer) : observer_(observer) {
  begin(options);
}

void LiveRunner::begin(const LiveHostOptions& options) {
  host_ = std::make_unique<LiveHost>(options);
  intro_ = std::make_unique<Intro>(*host_, observer_);
  // Cleared before the thread starts, or it could wipe out the end that a very short run reports.
  ended_.store(false, std::memory_order_relaxed);
  thread_ = std::thread([this] { play(); });
}

void LiveRunner::play() {
  Outcome outcome;
  do {
    try {
      outcome = intro_->run();
    } catch (const std::exception& e) {
      // An exception leaving the thread's function would terminate the whole process, so it
      // becomes an outcome.
      outcome = Outcome{failureStatus, e.what()};
    }
  } while (playAgain());
  std::lock_guard lock(mutex_);
  outcome_ = outcome;
  ended_.store(true, std::memory_order_release);  // publishes outcome_
}

bool LiveRunner::playAgain() {
  std::lock_guard lock(mutex_);
  // Checked under the same lock as the swap: a stop either comes first and is seen here, or finds
  // the new host in place and stops that.
  if (stopped_) return false;
  const std::optional<LiveHostOptions> options = runAfter(*host_);
  if (!options) return false;
  replaced_.emplace_back(std::move(intro_), std::move(host_));
  host_ = std::make_unique<LiveHost>(*options);
  intro_ = std::make_unique<Intro>(*host_, observer_);
  return true;
}

const Display* LiveRunner::display() {
  std::lock_guard lock(mutex_);
  replaced_.clear();
  if (onTheWay()) return nullptr;
  return &intro_->display();
}

bool LiveRunner::onTheWay() const {
  // A seek past the end never arrives: the end shows.
  return host_->seeking() && !ended_.load(std::memory_order_acquire);
}

bool LiveRunner::snapshot(Display::Frame& frame) const {
  std::lock_guard lock(mutex_);
  if (onTheWay()) return false;
  intro_->display().snapshot(frame);
  return true;
}

std::optional<Outcome> LiveRunner::outcome() const {
  // Read without the lock: outcome_ is written before the release store of ended_, which this
  // acquire load pairs with.
  if (!ended_.load(std::memory_order_acquire)) return std::nullopt;
  return outcome_;
}

void LiveRunner::stop(int status) {
  // A second stop, such as the destructor's after an explicit one, finds no thread to join and
  // returns.
  if (!thread_.joinable()) return;
  {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    if (!ended_.load(std::memory_order_acquire)) host_->requestStop(status);
  }
  // Joined with the lock released, since the thread takes mutex_ itself in playAgain() and to
  // store its outcome.
  thread_.join();
}

void LiveRunner::seek(std::int64_t periodTime) {
  if (ended_.load(std::memory_order_acquire) && !stopped_) {
    // Over: the thread has gone or is going; play again from the start, to there.
    thread_.join();
    const LiveHostOptions options = runTo(*host_, periodTime);
    replaced_.clear();
    // The intro holds a reference to the host, so it goes before begin() replaces that host.
    intro_.reset();
    begin(options);
    return;
  }
  std::lock_guard lock(mutex_);
  host_->seek(periodTime);
}

bool LiveRunner::seeking() const {
  std::lock_guard lock(mutex_);
  return host_->seeking();
}

void LiveRunner::setPaused(bool paused) {
  std::lock_guard lock(mutex_);
  host_->setPaused(paused);
}

bool LiveRunner::paused() const {
  std::lock_guard lock(mutex_);
  return host_->paused();
}

void LiveRunner::setSpeed(double speed) {
  std::lock_guard lock(mutex_);
  host_->setSpeed(speed);
}

double LiveRunner::speed() const {
  std::lock_guard lock(mutex_);
  return host_->speed();
}

std::int64_t LiveRunner::position() const {
  // A host made with a start above 0 counts as seeking from its constructor on, so with a start of
  // 5 s this gives 5 s while the intro still runs up to it.
  std::lock_guard lock(mutex_);
  return host_->position();
}

std::optional<LiveHost::Standstill> LiveRunner::standstill() const {
  std::lock_guard lock(mutex_);
  return host_->standstill();
}

std::int64_t LiveRunner::fallenBehind() const {
  std::lock_guard lock(mutex_);
  return host_->steps().fallenBehind();
}

}  // namespace vemu
