#pragma once

#include <exception>

namespace vemu {

// The two run-time errors a screen service can raise. The message is the one the user sees.
enum class FatalKind { illegalFunctionCall, overflow };

class FatalError : public std::exception {
 public:
  explicit FatalError(FatalKind kind) : kind_(kind) {}
  FatalKind kind() const { return kind_; }
  const char* what() const noexcept override;

 private:
  FatalKind kind_;
};

[[noreturn]] void failIllegalFunctionCall();
[[noreturn]] void failOverflow();

// The exit status of a run that failed: a fatal error, or a window or output that failed.
inline constexpr int failureStatus = 1;

// Thrown by endProgram: unwinds the intro back to the host's entry point with an exit status.
struct ProgramEnd {
  int status;
};

}  // namespace vemu
