// Outlined circles and ellipses: a midpoint circle walk whose minor axis is scaled by the
// aspect factor.
#include <cmath>

#include "screen/costs.h"
#include "screen/errors.h"
#include "screen/numeric.h"
#include "screen/screen.h"

namespace vemu {

namespace {

constexpr int defaultAspectFactor = 213;  // the mode's pixel shape, about 0.832

// The aspect factor f stands for f / 256 and shrinks the smaller radius.
struct EllipseShape {
  int factor = defaultAspectFactor;
  bool horizontalLarger = true;
  // Adding 128 rounds to the nearest: with factor 213, v = 100 gives 21428 / 256 = 83.
  int scaled(int v) const { return (v * factor + 128) / 256; }  // v, factor >= 0
};

int radiusInPixels(float radius) {
  // Must come first: a NaN would pass both range checks below and reach the cast.
  if (!std::isfinite(radius)) failOverflow();
  const double r = std::nearbyint(double(radius));
  // The sign is tested after rounding, so -0.4 counts as radius 0 while -1 fails.
  if (r < 0) failIllegalFunctionCall();
  if (r >= 32768) failOverflow();
  return static_cast<int>(r);
}

// Keeps the factor within 0 to 256 by always shrinking one axis: aspect 0.5 gives 128 on the
// vertical radius, aspect 2 gives 128 on the horizontal one.
EllipseShape shapeFor(std::optional<float> aspect) {
  if (!aspect) return {};
  const double a = *aspect;
  if (!std::isfinite(a)) failOverflow();
  if (a < 0) failIllegalFunctionCall();
  if (a <= 1) return {static_cast<int>(std::nearbyint(256 * a)), true};
  return {static_cast<int>(std::nearbyint(256 / a)), false};
}

class EllipsePlotter {
 public:
  EllipsePlotter(Display::PageWriter& page, int cx, int cy, EllipseShape shape, std::uint8_t color)
      : page_(page), cx_(cx), cy_(cy), shape_(shape), color_(color) {}

  // The eight points that the walk's (x, y) stands for.
  int plotted() const { return plotted_; }

  // Swapping x and y covers the two octants of each quadrant. The scaling is applied only here, so
  // the walk itself stays a plain circle.
  void plotOctants(int x, int y) {
    if (shape_.horizontalLarger) {
      plotQuadrants(y, shape_.scaled(x));
      plotQuadrants(x, shape_.scaled(y));
    } else {
      plotQuadrants(shape_.scaled(y), x);
      plotQuadrants(shape_.scaled(x), y);
    }
  }

 private:
  void plotQuadrants(int dx, int dy) {
    plot(cx_ + dx, cy_ + dy);
    plot(cx_ - dx, cy_ + dy);
    plot(cx_ + dx, cy_ - dy);
    plot(cx_ - dx, cy_ - dy);
  }
  void plot(int x, int y) {
    // Clips point by point, so the centre may lie off the screen; points dropped here cost no
    // time.
    if (x < 0 || x >= Display::width || y < 0 || y >= Display::height) return;
    page_.set(x, y, color_);
    // Counts writes, not distinct pixels: radius 0 writes the centre eight times and is charged
    // for eight.
    ++plotted_;
  }

  Display::PageWriter& page_;
  int cx_;
  int cy_;
  EllipseShape shape_;
  std::uint8_t color_;
  int plotted_ = 0;
};

}  // namespace

void Screen::drawEllipse(Coordinate cx, Coordinate cy, float radius, int color,
                         std::optional<float> aspect) {
  observe("drawEllipse", {cx.value, cy.value, double(radius), double(color),
                          aspect ? double(*aspect) : std::nan("")});
  requireGraphics();
  const std::int16_t centreX = roundToInteger(cx.value);
  const std::int16_t centreY = roundToInteger(cy.value);
  // The pen moves to the centre before radius, aspect and colour are checked, so it stays moved
  // when one of them fails.
  state_.penX = centreX;
  state_.penY = centreY;
  const int r = radiusInPixels(radius);
  const EllipseShape shape = shapeFor(aspect);
  // -1 is let through because takePenColor reads it as the current foreground colour.
  if (color < -1) failIllegalFunctionCall();
  const std::uint8_t drawn = takePenColor(color);

  int plotted = 0;
  {
    auto page = writeActivePage();
    EllipsePlotter plotter(page, centreX, centreY, shape, drawn);
    int x = 0;
    int y = r;
    // The sign of d tells whether the midpoint between the two candidate pixels is inside the
    // circle (negative) or not. Radius 3 starts at d = -2 and visits (0,3), (1,3) and (2,2), where
    // x reaches y and the walk ends.
    int d = 1 - r;
    for (;;) {
      plotter.plotOctants(x, y);
      if (x >= y) break;
      // Both updates use x and y from before the step, so d must change before they do.
      if (d >= 0) {
        d += 2 * x - 2 * y + 5;
        --y;
      } else {
        d += 2 * x + 3;
      }
      ++x;
    }
    plotted = plotter.plotted();
  }
  host_.spend(costs::ellipseCall + costs::pixel * plotted);
}

}  // namespace vemu
