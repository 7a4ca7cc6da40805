// Feeds arbitrary stroke strings and arbitrary numbers (NaN, infinities, values far outside 16
// bits) to the drawing services, from arbitrary pen positions. The only outcomes allowed are a
// drawing or a FatalError; a drawing changes only the active page, only into the pen colour,
// and leaves the pen where the operation says.
//
// The pen is checked after every operation. Comparing the whole page before and after costs
// far more than any drawing, so it is done for one operation in `checkEvery` (the first of
// every input among them), and every page once at the end of the input.
//
// Input: a sequence of operations, each an operation byte followed by its fields. Numbers come
// as a tag byte and a payload, so that both raw bit patterns and screen-sized values are common.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_screen.h"
#include "fuzz/page_checks.h"
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu::fuzz {
namespace {

constexpr int checkEvery = 16;

[[noreturn]] void fail(const char* what) {
  fuzz::fail("drawing", what);
}

// The pixel a coordinate names when it is one, else nothing.
std::optional<int> pixelOf(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -32768 && r <= 32767)) return std::nullopt;
  return static_cast<int>(r);
}

class Session {
 public:
  explicit Session(Screen& screen) : screen_(screen) { touched_[0] = true; }

  void run(Input& in) {
    for (int index = 0; !in.empty(); ++index) {
      comparing_ = index % checkEvery == 0;
      if (comparing_) before_ = screen_.display().page(screen_.state().activePage);
      step(in);
    }
    // A page that was never active must still be blank; the others may only hold colours.
    for (int p = 0; p < Display::pageCount; ++p) {
      const Display::Page& page = screen_.display().page(p);
      if (!touched_[static_cast<std::size_t>(p)]) {
        if (!isBlank(page)) fail("a page that was never active changed");
      } else if (!holdsOnlyColors(page)) {
        fail("a pixel holds no colour");
      }
    }
  }

 private:
  void step(Input& in) {
    const std::uint8_t op = in.byte() % 8;
    try {
      switch (op) {
        case 0:
          screen_.drawStrokes(in.text());
          checkPixels(false);
          break;
        case 1:
          line(readPoints<float>(in, &Input::number), in.integer());
          break;
        case 2:
          line(readPoints<std::int32_t>(in, &Input::integer), in.integer());
          break;
        case 3:
          ellipse(in);
          break;
        case 4:
          penTo(in);
          break;
        case 5:
          screen_.clearScreen();
          break;
        case 6: {
          const int page = in.byte() % Display::pageCount;
          screen_.setScreenMode(std::nullopt, page, in.byte() % Display::pageCount);
          touched_[static_cast<std::size_t>(page)] = true;
          break;
        }
        default:
          screen_.setTextColor(in.byte() % 16);
      }
    } catch (const FatalError&) {
      checkPixels(op == 1 || op == 2 || op == 3);
    }
    const int penColor = screen_.state().penColor;
    if (penColor < 0 || penColor > 15) fail("pen colour out of range");
  }

  // x1, y1, x2, y2 in the order they stand in the input.
  template <class T>
  static std::array<T, 4> readPoints(Input& in, T (Input::*read)()) {
    std::array<T, 4> v{};
    for (T& x : v) x = (in.*read)();
    return v;
  }

  template <class T>
  void line(const std::array<T, 4>& v, int color) {
    screen_.drawLine(v[0], v[1], v[2], v[3], color);
    checkPixels(true);
    checkPen(double(v[2]), double(v[3]));
  }

  void ellipse(Input& in) {
    const float cx = in.number();
    const float cy = in.number();
    const float radius = radiusFrom(in);
    const int color = in.integer();
    const std::optional<float> aspect =
        in.byte() % 2 ? std::optional<float>(in.number()) : std::nullopt;
    screen_.drawEllipse(cx, cy, radius, color, aspect);
    checkPixels(true);
    checkPen(cx, cy);
  }

  // Mostly radii up to 511.5 in halves (ties included), where the outline crosses the screen;
  // one in 16 any number. The walk takes a step per pixel of radius, on the screen or off it:
  // radii in the thousands would take most of the fuzzing time and add nothing new.
  static float radiusFrom(Input& in) {
    if (in.byte() % 16 == 0) return in.number();
    return static_cast<float>(in.u16() % 1024) / 2.f;
  }

  // The pen anywhere in 16 bits, through a blind stroke move.
  void penTo(Input& in) {
    const int x = in.half();
    const int y = in.half();
    const bool relative = in.byte() % 2;
    const std::string move = relative
                                 ? "bm" + signedText(x) + "," + std::to_string(y)
                                 : "bm" + std::to_string(std::abs(x)) + "," + std::to_string(y);
    screen_.drawStrokes(move);
    checkPixels(false);
  }
  static std::string signedText(int v) { return (v < 0 ? "" : "+") + std::to_string(v); }

  // Pixels that changed on the active page took the pen colour (or, after a stroke string that
  // may change it on the way, at least a colour).
  void checkPixels(bool onlyPenColor) const {
    if (!comparing_) return;
    const Display::Page& after = screen_.display().page(screen_.state().activePage);
    if (!changedOnlyTo(before_, after, onlyPenColor ? screen_.state().penColor : -1)) {
      fail("a pixel changed to another colour than the pen's");
    }
  }

  void checkPen(double x, double y) const {
    const auto px = pixelOf(x);
    const auto py = pixelOf(y);
    if (!px || !py) fail("a drawing with an unrepresentable point succeeded");
    if (screen_.state().penX != *px || screen_.state().penY != *py) fail("pen not where drawn");
  }

  Screen& screen_;
  bool comparing_ = false;
  Display::Page before_;  // only read when comparing_, after a copy
  std::array<bool, Display::pageCount> touched_{};
};

}  // namespace
}  // namespace vemu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* const screen = new vemu::fuzz::ReusedScreen;
  vemu::fuzz::Input in(data, size);
  const bool graphics = in.byte() != 0xFF;  // now and then, the start-up text screen
  vemu::fuzz::Session session(screen->reset(graphics));
  session.run(in);
  return 0;
}
