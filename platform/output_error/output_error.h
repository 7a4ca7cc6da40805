#pragma once

#include <stdexcept>
#include <string>

namespace vemu {

// Something an output (a capture's file, a screenshot) could not do: a path it cannot write, a
// failed encoder. The message is the one the user sees.
class OutputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// "cannot write PATH: REASON", with the reason errno gives now when none is passed.
[[noreturn]] void failToWrite(const std::string& path, const std::string& reason = {});

}  // namespace vemu
