#include "platform/live/live_runner.h"

#include <exception>

#include "screen/errors.h"

namespace vemu {

LiveRunner::LiveRunner(LiveHost& host, Observer* observer)
    : host_(host), intro_(host, observer), thread_([this] { play(); }) {}

void LiveRunner::play() {
  try {
    outcome_ = intro_.run();
  } catch (const std::exception& e) {
    outcome_ = Outcome{failureStatus, e.what()};
  }
  ended_.store(true, std::memory_order_release);  // publishes outcome_
}

std::optional<Outcome> LiveRunner::outcome() const {
  if (!ended_.load(std::memory_order_acquire)) return std::nullopt;
  return outcome_;
}

void LiveRunner::stop(int status) {
  if (!thread_.joinable()) return;
  if (!ended_.load(std::memory_order_acquire)) host_.requestStop(status);
  thread_.join();
}

}  // namespace vemu
