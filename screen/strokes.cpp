// Stroke strings: a one-letter command language that moves the pen and draws behind it.
#include <limits>

#include "screen/costs.h"
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu {

namespace {

constexpr int endOfText = -1;

bool isBlank(int c) {
  return c == ' ' || c == '\t';
}
bool isLetter(int c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}
bool isDigit(int c) {
  return c >= '0' && c <= '9';
}
int upper(int c) {
  return (c >= 'a' && c <= 'z') ? c - 'a' + 'A' : c;
}

}  // namespace

// Reads a stroke string character by character. Blanks are invisible wherever they stand, even
// between the digits of a number.
class StrokeReader {
 public:
  explicit StrokeReader(std::string_view text) : text_(text) {}

  bool atEnd() { return peek() == endOfText; }

  // The next command letter, upper-cased; anything else is returned as it is.
  int command() {
    const int c = upper(peek());
    ++pos_;
    return c;
  }

  // The count of a move: 1 when the text ends or a letter follows.
  int count() {
    if (atEnd() || isLetter(peek())) return 1;
    return number();
  }

  // Leading "+" signs, an optional "-", one to four digits (five at the end of the text) and an
  // optional ";".
  int number() {
    while (peek() == '+') ++pos_;
    const bool negative = peek() == '-';
    if (negative) ++pos_;
    int digits = 0;
    int value = 0;
    while (isDigit(peek())) {
      if (++digits > 5) failIllegalFunctionCall();
      value = value * 10 + (peek() - '0');
      ++pos_;
    }
    if (digits == 0 || (digits == 5 && !atEnd())) failIllegalFunctionCall();
    if (peek() == ';') ++pos_;
    return negative ? -value : value;
  }

  bool signFollows() { return peek() == '+' || peek() == '-'; }

  void expectComma() {
    if (peek() != ',') failIllegalFunctionCall();
    ++pos_;
  }

 private:
  int peek() {
    while (pos_ < text_.size() && isBlank(text_[pos_])) ++pos_;
    return pos_ < text_.size() ? static_cast<unsigned char>(text_[pos_]) : endOfText;
  }

  std::string_view text_;
  std::size_t pos_ = 0;
};

namespace {

struct Direction {
  int letter;
  int dx;
  int dy;
};

constexpr Direction directions[] = {{'U', 0, -1}, {'D', 0, 1}, {'L', -1, 0}, {'R', 1, 0},
                                    {'E', 1, -1}, {'F', 1, 1}, {'G', -1, 1}, {'H', -1, -1}};

const Direction* directionFor(int letter) {
  for (const Direction& d : directions) {
    if (d.letter == letter) return &d;
  }
  return nullptr;
}

}  // namespace

void Screen::drawStrokes(std::string_view text) {
  observe("drawStrokes", {}, text);
  strokes_.blindNext = false;
  strokes_.stayNext = false;
  requireGraphics();
  StrokeReader reader(text);
  std::int64_t commands = 0;
  std::int64_t pixels = 0;
  {
    auto page = writeActivePage();
    for (; !reader.atEnd(); ++commands) pixels += strokeCommand(page, reader);
  }
  host_.spend(costs::strokeCall + costs::strokeCommand * commands + costs::pixel * pixels);
}

int Screen::strokeCommand(Display::PageWriter& page, StrokeReader& reader) {
  const int letter = reader.command();
  if (const Direction* d = directionFor(letter)) {
    const std::int64_t n = reader.count();
    return strokeBy(page, d->dx * n, d->dy * n);
  }
  switch (letter) {
    case 'M': {
      const bool relative = reader.signFollows();
      const int x = reader.number();
      reader.expectComma();
      const int y = reader.number();
      return relative ? strokeBy(page, x, y) : strokeTo(page, x, y);
    }
    case 'B':
      strokes_.blindNext = true;
      return 0;
    case 'N':
      strokes_.stayNext = true;
      return 0;
    case 'C':
      state_.penColor = colorFromNumber(reader.number());
      return 0;
    case 'S': {
      const int scale = reader.number();
      if (scale < 1 || scale > 255) failIllegalFunctionCall();
      strokes_.strokeScale = scale;
      return 0;
    }
    default:  // also the rotation, fill and substring commands, which are not provided
      failIllegalFunctionCall();
  }
}

int Screen::strokeBy(Display::PageWriter& page, std::int64_t dx, std::int64_t dy) {
  if (strokes_.strokeScale != 0) {
    dx = dx * strokes_.strokeScale / 4;  // cut towards zero
    dy = dy * strokes_.strokeScale / 4;
  }
  return strokeTo(page, state_.penX + dx, state_.penY + dy);
}

int Screen::strokeTo(Display::PageWriter& page, std::int64_t x, std::int64_t y) {
  constexpr std::int64_t low = std::numeric_limits<std::int16_t>::min();
  constexpr std::int64_t high = std::numeric_limits<std::int16_t>::max();
  // The pen is a 16-bit point; a target it cannot hold is an overflow, drawn or not.
  if (x < low || x > high || y < low || y > high) failOverflow();
  int pixels = 0;
  if (!strokes_.blindNext) {
    pixels = drawClippedLine(page, static_cast<int>(x), static_cast<int>(y), state_.penX,
                             state_.penY, static_cast<std::uint8_t>(state_.penColor));
  }
  if (!strokes_.stayNext) {
    state_.penX = static_cast<std::int16_t>(x);
    state_.penY = static_cast<std::int16_t>(y);
  }
  strokes_.blindNext = false;
  strokes_.stayNext = false;
  return pixels;
}

}  // namespace vemu
