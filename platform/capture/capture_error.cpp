/*
 * Throws a CaptureError naming the path, with errno's text as the reason when none is given.
 */
#include "platform/capture/capture_error.h"

#include <cerrno>
#include <cstring>

namespace vemu::capture {

[[noreturn]] void failToWrite(const std::string& path, const std::string& reason) {
  throw CaptureError("cannot write " + path + ": " +
                     (reason.empty() ? std::string(std::strerror(errno)) : reason));
}

}  // namespace vemu::capture
