/*
 * Runs a live host on the given clock and logs stage ends against its start.
 */
#include "platform/web/web_host.h"

namespace vemu {

namespace {
LiveHostOptions on(WallClock& clock, LiveHostOptions options) {
  options.clock = &clock;
  return options;
}
}  // namespace

WebHost::WebHost(WallClock& clock, LiveHostOptions options)
    : LiveHost(on(clock, options)), clock_(clock), start_(clock.now()) {}

void WebHost::noteEnd(std::string_view stage) {
  // Nanoseconds to seconds: 2,500,000,000 becomes 2.5.
  scenes_.record(stage, static_cast<double>(clock_.now() - start_) * 1e-9);
}

}  // namespace vemu
