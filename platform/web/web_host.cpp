#include "platform/web/web_host.h"

namespace vemu {

void WebHost::noteEnd(std::string_view stage) {
  const std::chrono::duration<double> since = std::chrono::steady_clock::now() - start_;
  scenes_.record(stage, since.count());
}

}  // namespace vemu
