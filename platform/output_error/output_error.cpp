/*
 * Reports a failed write as an exception; without a reason, errno must still hold the failure's
 * code.
 */
#include "platform/output_error/output_error.h"

#include <cerrno>
#include <cstring>

namespace vemu {

[[noreturn]] void failToWrite(const std::string& path, const std::string& reason) {
  throw OutputError("cannot write " + path + ": " +
                    (reason.empty() ? std::string(std::strerror(errno)) : reason));
}

}  // namespace vemu
