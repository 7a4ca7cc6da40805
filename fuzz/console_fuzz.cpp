// Drives the text console (printing, wrapping, line ends, scrolling, the cursor, colours, page
// switching and mode selection) with arbitrary arguments, legal or not, and compares it with a
// model that keeps each page as a grid of character cells. After every operation the screen
// state must be the model's and an illegal call must have been refused without a change; one
// operation in `checkEvery` and the end of the input also compare the active page or all pages
// pixel for pixel with the model's cells.
//
// Input: a first byte (0xFF: start on the start-up text screen, else in the graphics mode),
// then operations, each an operation byte followed by its fields.
#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz/fuzz_input.h"
#include "fuzz/fuzz_screen.h"
#include "fuzz/page_checks.h"
#include "screen/errors.h"
#include "screen/screen.h"

namespace vemu::fuzz {
namespace {

constexpr int checkEvery = 16;
constexpr int rowFull = ScreenState::columns + 1;
constexpr int bottomRow = 24;  // the last row of the scrolling text area
constexpr int pageCount = Display::pageCount;

[[noreturn]] void fail(const char* what) {
  fuzz::fail("console", what);
}

// What the console should do, kept as cells instead of pixels. Every operation returns false
// for an illegal function call, which changes nothing.
class ConsoleModel {
 public:
  explicit ConsoleModel(bool graphics) : graphics_(graphics) {}

  bool print(std::string_view text, bool endLine) {
    if (!graphics_) return false;
    if (text.size() > static_cast<std::size_t>(rowFull - cursor_.column) && cursor_.column > 1) {
      lineEnd();
    }
    for (char c : text) {
      if (cursor_.column == rowFull) lineEnd();
      cellAt(cursor_.row, cursor_.column) = {static_cast<std::uint8_t>(c),
                                             static_cast<std::uint8_t>(foreground_)};
      ++cursor_.column;
    }
    if (endLine) lineEnd();
    return true;
  }

  bool moveCursor(int row, int column) {
    if (row < 1 || row > ScreenState::rows || column < 1 || column > ScreenState::columns) {
      return false;
    }
    cursor_ = {row, column};
    return true;
  }

  bool setTextColor(int foreground, std::optional<int> background) {
    if (!isColor(foreground) || (background && !isColor(*background))) return false;
    foreground_ = foreground;
    if (background) colorZeroShows_ = *background;
    return true;
  }

  void clearScreen() {
    if (graphics_) pages_[static_cast<std::size_t>(active_)] = TextPage{};
    cursor_ = Cursor{};
    penColor_ = foreground_;
  }

  bool setScreenMode(std::optional<int> mode, std::optional<int> active,
                     std::optional<int> visible) {
    if (mode && *mode != ScreenState::graphicsMode) return false;
    const bool modeChange = mode && !graphics_;
    if (!modeChange && !graphics_) return false;
    const int newActive = active.value_or(modeChange ? 0 : active_);
    const int newVisible = visible.value_or(active ? newActive : (modeChange ? 0 : visible_));
    if (!isPage(newActive) || !isPage(newVisible)) return false;
    if (!modeChange && newActive == active_ && newVisible == visible_) return true;

    pageCursor_[static_cast<std::size_t>(active_)] = cursor_;
    foreground_ = 15;
    penColor_ = 15;
    if (modeChange) {
      graphics_ = true;
      pages_.fill(TextPage{});
      colorZeroShows_ = 0;
      pageCursor_.fill(Cursor{});
    }
    active_ = newActive;
    visible_ = newVisible;
    cursor_ = pageCursor_[static_cast<std::size_t>(active_)];
    return true;
  }

  // What the screen must show and hold now; nullptr when it does.
  const char* differenceFrom(const Screen& screen) const {
    const ScreenState& s = screen.state();
    if (s.mode.has_value() != graphics_) return "mode";
    if (screen.display().mode() != (graphics_ ? Display::Mode::graphics : Display::Mode::text)) {
      return "display mode";
    }
    if (s.cursor != cursor_) return "cursor";
    if (s.activePage != active_ || screen.visiblePage() != visible_) return "pages";
    if (s.foregroundColor != foreground_) return "foreground colour";
    if (s.penColor != penColor_) return "pen colour";
    if (screen.colorZeroShows() != colorZeroShows_) return "colour 0";
    if (s.penX != 160 || s.penY != 100) return "pen moved";
    if (s.scrollTop != 1 || s.scrollBottom != bottomRow) return "scrolling area";
    return nullptr;
  }

  bool shows(const Display& display, int page) const {
    return showsText(display.page(page), pages_[static_cast<std::size_t>(page)]);
  }
  int activePage() const { return active_; }

 private:
  static bool isColor(int c) { return c >= 0 && c <= 15; }
  static bool isPage(int p) { return p >= 0 && p < pageCount; }

  TextCell& cellAt(int row, int column) {
    return pages_[static_cast<std::size_t>(active_)]
                 [static_cast<std::size_t>((row - 1) * ScreenState::columns + column - 1)];
  }

  void lineEnd() {
    cursor_.column = 1;
    if (cursor_.row < bottomRow) {
      ++cursor_.row;
      return;
    }
    cursor_.row = bottomRow;
    // Rows 2-24 move up to rows 1-23, row 24 is blank, row 25 stays.
    TextPage& page = pages_[static_cast<std::size_t>(active_)];
    const auto rowCells = ScreenState::columns;
    std::copy(page.begin() + rowCells, page.begin() + bottomRow * rowCells, page.begin());
    std::fill(page.begin() + (bottomRow - 1) * rowCells, page.begin() + bottomRow * rowCells,
              TextCell{});
  }

  bool graphics_;
  int active_ = 0;
  int visible_ = 0;
  int foreground_ = 15;
  int penColor_ = 15;
  int colorZeroShows_ = 0;
  Cursor cursor_;
  std::array<Cursor, pageCount> pageCursor_{};
  std::array<TextPage, pageCount> pages_{};
};

// Arguments near their legal range, now and then any 32-bit value.
int nearRange(Input& in, int low, int high) {
  const std::uint8_t b = in.byte();
  if (b == 0xFF) return in.integer();
  return low - 2 + b % (high - low + 5);
}
std::optional<int> maybe(Input& in, int low, int high) {
  if (in.byte() % 3 == 0) return std::nullopt;
  return nearRange(in, low, high);
}

class Session {
 public:
  Session(Screen& screen, bool graphics) : screen_(screen), model_(graphics) {}

  void run(Input& in) {
    for (int index = 0; !in.empty(); ++index) {
      step(in);
      if (const char* what = model_.differenceFrom(screen_)) fail(what);
      if (index % checkEvery == 0 && !model_.shows(screen_.display(), model_.activePage())) {
        fail("the active page shows other text than printed");
      }
    }
    for (int p = 0; p < pageCount; ++p) {
      if (!model_.shows(screen_.display(), p)) fail("a page shows other text than printed");
    }
  }

 private:
  void step(Input& in) {
    switch (in.byte() % 8) {
      case 0: {
        const std::string text = in.text();
        expect(model_.print(text, false), [&] { screen_.printText(text); });
        break;
      }
      case 1: {
        const std::string text = in.text();
        expect(model_.print(text, true), [&] { screen_.printLine(text); });
        break;
      }
      case 2: {
        // Long texts: wrapping over many rows and scrolling several times in one call.
        const std::string text(in.u16() % 2048, static_cast<char>(in.byte()));
        const bool endLine = in.byte() % 2;
        expect(model_.print(text, endLine),
               [&] { endLine ? screen_.printLine(text) : screen_.printText(text); });
        break;
      }
      case 3: {
        const int row = nearRange(in, 1, ScreenState::rows);
        const int column = nearRange(in, 1, ScreenState::columns);
        expect(model_.moveCursor(row, column), [&] { screen_.moveCursor(row, column); });
        break;
      }
      case 4: {
        const int foreground = nearRange(in, 0, 15);
        const std::optional<int> background = maybe(in, 0, 15);
        expect(model_.setTextColor(foreground, background),
               [&] { screen_.setTextColor(foreground, background); });
        break;
      }
      case 5:
        model_.clearScreen();
        expect(true, [&] { screen_.clearScreen(); });
        break;
      case 6: {
        const std::optional<int> mode =
            in.byte() % 4 ? std::optional<int>(ScreenState::graphicsMode) : maybe(in, 0, 15);
        const std::optional<int> active = maybe(in, 0, pageCount - 1);
        const std::optional<int> visible = maybe(in, 0, pageCount - 1);
        expect(model_.setScreenMode(mode, active, visible),
               [&] { screen_.setScreenMode(mode, active, visible); });
        break;
      }
      default:
        printCharacter(nearRange(in, 0, 255));
    }
  }

  void printCharacter(int code) {
    std::string text;
    expect(code >= 0 && code <= 255, [&] { text = Screen::charFromCode(code); });
    if (text.empty()) return;
    if (text != std::string(1, static_cast<char>(code))) fail("charFromCode gave another text");
    expect(model_.print(text, false), [&] { screen_.printText(text); });
  }

  // Runs the call, which must succeed when legal and be an illegal function call otherwise.
  template <class Call>
  static void expect(bool legal, Call call) {
    try {
      call();
    } catch (const FatalError& e) {
      if (legal) fail("a legal call failed");
      if (e.kind() != FatalKind::illegalFunctionCall) fail("not an illegal function call");
      return;
    }
    if (!legal) fail("an illegal call succeeded");
  }

  Screen& screen_;
  ConsoleModel model_;
};

}  // namespace
}  // namespace vemu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static auto* const screen = new vemu::fuzz::ReusedScreen;
  vemu::fuzz::Input in(data, size);
  const bool graphics = in.byte() != 0xFF;
  vemu::fuzz::Session session(screen->reset(graphics), graphics);
  session.run(in);
  return 0;
}
