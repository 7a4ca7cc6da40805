/*
 * Raises the two run-time errors as FatalError exceptions and turns a caught error's kind into its
 * message.
 */
#include "screen/errors.h"

namespace vemu {

const char* FatalError::what() const noexcept {
  return kind_ == FatalKind::overflow ? "Overflow" : "Illegal function call";
}

void failIllegalFunctionCall() {
  throw FatalError(FatalKind::illegalFunctionCall);
}
void failOverflow() {
  throw FatalError(FatalKind::overflow);
}

}  // namespace vemu
