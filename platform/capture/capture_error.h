#pragma once

#include <stdexcept>
#include <string>

namespace vemu::capture {

// Something a capture could not do: a path it cannot write, a failed encoder. The message is
// the one the user sees.
class CaptureError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "cannot write PATH: REASON", with the reason errno gives now when none is passed.
[[noreturn]] void failToWrite(const std::string& path, const std::string& reason = {});

}  // namespace vemu::capture
