// Placeholder until lines, ellipses and stroke strings land.
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu {

void Screen::drawLine(Coordinate, Coordinate, Coordinate, Coordinate, int) {
  failIllegalFunctionCall();
}
void Screen::drawEllipse(Coordinate, Coordinate, float, int, std::optional<float>) {
  failIllegalFunctionCall();
}
void Screen::drawStrokes(std::string_view) { failIllegalFunctionCall(); }

}  // namespace vemu
