// Feeds arbitrary stroke strings and arbitrary numbers (NaN, infinities, values far outside 16
// bits) to the drawing services, from arbitrary pen positions. The only outcomes allowed are a
// drawing or a FatalError; a drawing changes only the active page, only into the pen colour,
// and leaves the pen where the operation says.
//
// Input: a sequence of operations, each an operation byte followed by its fields. Numbers come
// as a tag byte and a payload, so that both raw bit patterns and screen-sized values are common.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "fuzz/page_checks.h"
#include "platform/virtual/virtual_host.h"
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu {
namespace {

class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

  bool empty() const { return pos_ >= size_; }
  std::uint8_t byte() { return pos_ < size_ ? data_[pos_++] : 0; }
  std::uint32_t word() {
    std::uint32_t w = 0;
    for (int i = 0; i < 4; ++i) w |= std::uint32_t{byte()} << (8 * i);
    return w;
  }
  std::int16_t half() { return static_cast<std::int16_t>(byte() | (byte() << 8)); }

  float number() {
    static constexpr std::array<float, 12> specials = {std::numeric_limits<float>::quiet_NaN(),
                                                       std::numeric_limits<float>::infinity(),
                                                       -std::numeric_limits<float>::infinity(),
                                                       std::numeric_limits<float>::max(),
                                                       -0.5f,
                                                       0.5f,
                                                       159.5f,
                                                       160.5f,
                                                       32767.5f,
                                                       -32768.5f,
                                                       32768.f,
                                                       -32769.f};
    switch (byte() % 4) {
      case 0: {
        const std::uint32_t bits = word();
        float f;
        std::memcpy(&f, &bits, sizeof f);
        return f;
      }
      case 1:
        return half();
      case 2:
        return static_cast<float>(half()) / 4.f;  // quarters, halves among them
      default:
        return specials[byte() % specials.size()];
    }
  }

  std::int32_t integer() {
    switch (byte() % 3) {
      case 0:
        return static_cast<std::int32_t>(word());
      case 1:
        return half();
      default:
        return static_cast<std::int8_t>(byte()) * 4;
    }
  }

  std::string text() {
    const std::size_t length = std::min<std::size_t>(byte(), size_ - std::min(pos_, size_));
    std::string s(reinterpret_cast<const char*>(data_ + pos_), length);
    pos_ += length;
    return s;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t pos_ = 0;
};

[[noreturn]] void fail(const char* what) {
  std::fprintf(stderr, "drawing fuzz: %s\n", what);
  std::abort();
}

// The pixel a coordinate names when it is one, else nothing.
std::optional<int> pixelOf(double v) {
  const double r = std::nearbyint(v);
  if (!(r >= -32768 && r <= 32767)) return std::nullopt;
  return static_cast<int>(r);
}

class Session {
 public:
  explicit Session(bool graphics) {
    if (graphics) screen_.setScreenMode(ScreenState::graphicsMode, 0, 0);
    touched_[0] = true;
  }

  void run(Input& in) {
    while (!in.empty()) step(in);
    for (int p = 0; p < Display::pageCount; ++p) {
      const Display::Page& page = screen_.display().page(p);
      if (!fuzz::holdsOnlyColors(page)) fail("a pixel holds no colour");
      if (!touched_[static_cast<std::size_t>(p)] && !fuzz::isBlank(page)) {
        fail("a page that was never active changed");
      }
    }
  }

 private:
  void step(Input& in) {
    const std::uint8_t op = in.byte() % 8;
    before_ = screen_.display().page(screen_.state().activePage);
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
    const float radius = in.number();
    const int color = in.integer();
    const std::optional<float> aspect =
        in.byte() % 2 ? std::optional<float>(in.number()) : std::nullopt;
    screen_.drawEllipse(cx, cy, radius, color, aspect);
    checkPixels(true);
    checkPen(cx, cy);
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
    const Display::Page& after = screen_.display().page(screen_.state().activePage);
    if (!fuzz::changedOnlyTo(before_, after, onlyPenColor ? screen_.state().penColor : -1)) {
      fail("a pixel changed to another colour than the pen's");
    }
  }

  void checkPen(double x, double y) const {
    const auto px = pixelOf(x);
    const auto py = pixelOf(y);
    if (!px || !py) fail("a drawing with an unrepresentable point succeeded");
    if (screen_.state().penX != *px || screen_.state().penY != *py) fail("pen not where drawn");
  }

  VirtualHost host_;
  Screen screen_{host_};
  Display::Page before_{};
  std::array<bool, Display::pageCount> touched_{};
};

}  // namespace
}  // namespace vemu

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemu::Input in(data, size);
  const bool graphics = in.byte() != 0xFF;  // now and then, the start-up text screen
  const auto session = std::make_unique<vemu::Session>(graphics);
  session->run(in);
  return 0;
}
