/*
 * Runs the intro to an outcome, turning standard exceptions into code 1.
 */
#include "platform/web/web_player.h"

#include <exception>

namespace vemu {

WebPlayer::~WebPlayer() {
  // Must precede the join, which waits for play().
  host_.requestStop(1);
  if (thread_.joinable()) thread_.join();
}

void WebPlayer::play() {
  try {
    outcome_ = intro_.run();
  } catch (const std::exception& e) {
    outcome_ = Outcome{1, e.what()};
  }
  ended_.store(true, std::memory_order_release);  // publishes outcome_
}

}  // namespace vemu
