// A wire-frame cube that turns and pulses for 50 frames; each frame draws its edges in white
// and at once again in black.
#include <bit>

#include "driver/intro.h"

namespace vemu {

namespace {

// Slightly less than a quarter turn: the single nearest to 1.5707961.
constexpr float quarterTurn = std::bit_cast<float>(0x3FC90FD9u);
constexpr float angleStep = 0.1f;
constexpr float pulseFactor = 1.235f;
constexpr float radiusScale = 40;
constexpr float centreX = 160;
constexpr float centreY = 80;
constexpr float frames = 50;

}  // namespace

void Intro::playRotatingCube() {
  clearScreen();
  cubeAngle = 0;
  for (cubeFrame = 1; cubeFrame <= frames; cubeFrame = cubeFrame + 1) {
    cubeQuarterTurn = quarterTurn;
    cubeRadius = static_cast<float>(sine(double(cubeAngle) * double(pulseFactor)) * radiusScale);
    cubeColor = 15;
    drawCube();
    cubeColor = 0;
    drawCube();
    cubeAngle = static_cast<float>(double(cubeAngle) + double(angleStep));
  }
}

void Intro::drawCube() {
  const double a = cubeAngle;
  const double q = cubeQuarterTurn;
  const double r = cubeRadius;
  const auto corner = [&](double angle) {
    return Corner{static_cast<float>(sine(angle) * r + double(centreX)),
                  static_cast<float>(cosine(angle) * r + double(centreY))};
  };
  cubeCorners[0] = corner(a);
  cubeHeight = static_cast<float>(r * 2);
  cubeCorners[1] = corner(a + q);
  cubeCorners[2] = corner(2 * q + a);
  cubeCorners[3] = corner(3 * q + a);

  const int color = roundToInteger(cubeColor);
  const auto shifted = [this](const Corner& p) {
    return static_cast<float>(double(p.y) + double(cubeHeight));
  };
  for (int k = 0; k < 4; ++k) {  // the main square
    const Corner& p = cubeCorners[static_cast<std::size_t>(k)];
    const Corner& n = cubeCorners[static_cast<std::size_t>((k + 1) % 4)];
    drawLine(p.x, p.y, n.x, n.y, color);
  }
  for (const Corner& p : cubeCorners) drawLine(p.x, p.y, p.x, shifted(p), color);  // the edges
  for (int k = 0; k < 4; ++k) {  // the shifted square
    const Corner& p = cubeCorners[static_cast<std::size_t>(k)];
    const Corner& n = cubeCorners[static_cast<std::size_t>((k + 1) % 4)];
    drawLine(p.x, shifted(p), n.x, shifted(n), color);
  }
}

}  // namespace vemu
