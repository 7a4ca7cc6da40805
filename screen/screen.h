#pragma once

#include <array>
#include <concepts>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "screen/display.h"
#include "screen/host.h"
#include "screen/observer.h"

namespace vemu {

class StrokeReader;

// A text cursor position on the 40 x 25 grid, both counted from 1. Column 41 is the row-full
// state that follows a character printed in column 40.
struct Cursor {
  int row = 1;
  int column = 1;
  bool operator==(const Cursor&) const = default;
};

// The intro's side of the screen. What the monitor shows (pages, visible page, colour 0) lives
// in Display.
struct ScreenState {
  static constexpr int graphicsMode = 7;  // 320 x 200, 16 colours, 40 x 25 text, 8 pages
  static constexpr int columns = 40;
  static constexpr int rows = 25;

  std::optional<int> mode;  // absent while the start-up text screen is shown
  int activePage = 0;
  int foregroundColor = 15;
  int penColor = 15;
  std::int16_t penX = 160;
  std::int16_t penY = 100;
  Cursor cursor;
  std::array<Cursor, Display::pageCount> pageCursor{};
  int scrollTop = 1;
  int scrollBottom = 24;
};

// Stroke-string settings that carry over from one string to the next.
struct StrokeState {
  int strokeScale = 0;  // 0: no scaling; 1-255: relative moves scaled by strokeScale / 4
  bool blindNext = false;
  bool stayNext = false;
};

// A drawing coordinate as the intro passes it: a 16-bit integer or a single-precision number.
// Singles become pixels by rounding ties to even.
struct Coordinate {
  template <std::integral T>
  constexpr Coordinate(T v) : value(static_cast<double>(v)), isInteger(true) {}
  constexpr Coordinate(float v) : value(v), isInteger(false) {}
  double value;
  bool isInteger;
};

// The graphics screen, its text console and its drawing operations. Every argument outside its
// range is the fatal error "Illegal function call" (or "Overflow" where that is the rule).
class Screen {
 public:
  explicit Screen(Host& host, Observer* observer = nullptr);

  void setScreenMode(std::optional<int> mode, std::optional<int> activePage = {},
                     std::optional<int> visiblePage = {});
  void clearScreen();
  void setTextColor(int foreground, std::optional<int> background = {});
  void moveCursor(int row, int column);
  void printText(std::string_view text);
  void printLine(std::string_view text);
  static std::string charFromCode(int code);

  // color -1 draws in foregroundColor.
  void drawLine(Coordinate x1, Coordinate y1, Coordinate x2, Coordinate y2, int color = -1);
  void drawEllipse(Coordinate cx, Coordinate cy, float radius, int color = -1,
                   std::optional<float> aspect = {});
  void drawStrokes(std::string_view text);

  const ScreenState& state() const { return state_; }
  const StrokeState& strokes() const { return strokes_; }
  const Display& display() const { return display_; }
  int visiblePage() const { return display_.visiblePage(); }
  int colorZeroShows() const { return display_.colorZeroShows(); }

 protected:
  Host& host_;
  Observer* observer_;

  // The program's end puts the start-up text screen back.
  void showTextScreen();

 private:
  void requireGraphics() const;
  // Write access to the active page for one operation; the host first hears of it when that
  // page is the one shown.
  Display::PageWriter writeActivePage();
  void resetPenAndStrokes();
  // Returns the number of scrolls it caused, 0 or 1.
  int lineEnd(Display::PageWriter& page);
  void scrollTextArea(Display::PageWriter& page);
  void putCharacter(Display::PageWriter& page, std::uint8_t code);
  void print(std::string_view text, bool endLine);

  // The rasteriser and clipper shared by drawLine and drawStrokes, on pixel coordinates. The
  // first end point is the one clipping moves first.
  // Returns the number of pixels set.
  static int drawClippedLine(Display::PageWriter& page, int xa, int ya, int xb, int yb,
                             std::uint8_t color);
  // A colour argument of drawLine or drawEllipse (-1: foregroundColor) becomes penColor.
  std::uint8_t takePenColor(int color);
  // Any other number used as a colour: its low 8 bits, above 15 counting as 15.
  static int colorFromNumber(int value);
  // Stroke moves: by an offset (scaled by strokeScale) or to a point, honouring the prefixes.
  // Reads and carries out one stroke command; these return the number of pixels set.
  int strokeCommand(Display::PageWriter& page, StrokeReader& reader);
  int strokeBy(Display::PageWriter& page, std::int64_t dx, std::int64_t dy);
  int strokeTo(Display::PageWriter& page, std::int64_t x, std::int64_t y);

  void observe(std::string_view name, std::initializer_list<double> args,
               std::string_view text = {});

  Display display_;
  ScreenState state_;
  StrokeState strokes_;
};

}  // namespace vemu
