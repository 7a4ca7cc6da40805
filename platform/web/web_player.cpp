#include "platform/web/web_player.h"

#include <exception>
#include <string_view>

#include "platform/web/warm_up.h"

namespace vemu {

namespace {
constexpr std::string_view warmUpStage = "warm-up";
}  // namespace

WebPlayer::~WebPlayer() {
  host_.requestStop(1);
  if (thread_.joinable()) thread_.join();
  // An intro stopped from outside has not released its tick source.
  host_.stopTicks();
}

void WebPlayer::play() {
  try {
    warmUp(host_);
    host_.noteEnd(warmUpStage);
    outcome_ = intro_.run();
  } catch (const std::exception& e) {
    outcome_ = Outcome{1, e.what()};
  }
  ended_.store(true, std::memory_order_release);  // publishes outcome_
}

}  // namespace vemu
