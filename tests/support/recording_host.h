#pragma once

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "platform/virtual/virtual_host.h"

namespace vemu::test {

// A virtual host that lists every screen operation, wait and scene end as a line of text.
class RecordingHost : public VirtualHost {
 public:
  using VirtualHost::VirtualHost;

  void operation(const Operation& op) override {
    std::ostringstream line;
    line << op.name << '(';
    for (int i = 0; i < op.argCount; ++i) {
      const double a = op.args[static_cast<std::size_t>(i)];
      if (i) line << ',';
      if (std::isnan(a)) {
        line << '-';
      } else {
        line << a;
      }
    }
    if (!op.text.empty()) line << '"' << op.text << '"';
    line << ')';
    log.push_back(line.str());
  }
  void waitStarts(float limit, std::uint64_t iterations) override {
    waits.push_back(iterations);
    (void)limit;
  }
  void sceneEnds(std::string_view scene) override { log.push_back("end " + std::string(scene)); }

  std::vector<std::string> log;
  std::vector<std::uint64_t> waits;
};

}  // namespace vemu::test
