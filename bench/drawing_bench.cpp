// Speed of the drawing services on the virtual host, in pixels (or characters) per second.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "platform/virtual/virtual_host.h"
#include "screen/screen.h"

namespace vemu {
namespace {

// The members are built before the constructor's body runs, so the mode is set on a screen that
// already has its host.
struct Canvas {
  Canvas() { screen.setScreenMode(ScreenState::graphicsMode, 0, 0); }

  // How many pixels one call of `draw` sets, counted on a cleared page.
  template <class Draw>
  std::int64_t pixelsSetBy(Draw draw) {
    // Cleared first so that nothing already on the page is counted, and again after counting so
    // that the caller starts from an empty page.
    screen.clearScreen();
    draw(screen);
    const Display::Page& page = screen.display().page(0);
    // Counts pixels left non-zero, not writes: a pixel drawn twice counts once, and one drawn in
    // colour 0 not at all.
    const auto lit = std::count_if(page.begin(), page.end(), [](std::uint8_t c) { return c; });
    screen.clearScreen();
    return lit;
  }

  // Must stay above screen, which is constructed from it: members are initialised in order of
  // declaration and destroyed in reverse.
  VirtualHost host;
  Screen screen{host};
};

// Counts the pixels of one call before the timed loop, then repeats that same call without
// clearing, so later passes draw over the first one's pixels and the clearing costs no measured
// time.
template <class Draw>
void measureDrawing(benchmark::State& state, Draw draw) {
  Canvas canvas;
  const std::int64_t pixels = canvas.pixelsSetBy(draw);
  for (auto _ : state) {
    draw(canvas.screen);
    // Makes the compiler treat memory as read here, so it can't drop the drawing's stores as
    // unused.
    benchmark::ClobberMemory();
  }
  // One call's pixels times the passes: 12 pixels over 1000 passes give 12000 items, which the
  // library divides by the time.
  state.SetItemsProcessed(state.iterations() * pixels);
  state.counters["pixels/call"] = static_cast<double>(pixels);
}

void BM_DrawLineShort(benchmark::State& state) {
  measureDrawing(state, [](Screen& s) { s.drawLine(150.f, 95.f, 161.f, 99.f, 7); });
}
BENCHMARK(BM_DrawLineShort);

void BM_DrawLineLong(benchmark::State& state) {
  measureDrawing(state, [](Screen& s) { s.drawLine(0.f, 0.f, 319.f, 199.f, 7); });
}
BENCHMARK(BM_DrawLineLong);

void BM_DrawLineSteep(benchmark::State& state) {
  measureDrawing(state, [](Screen& s) { s.drawLine(100, 0, 140, 199, 7); });
}
BENCHMARK(BM_DrawLineSteep);

// A ray of the bursts: from the centre to a far end well off the screen.
void BM_DrawLineClippedRay(benchmark::State& state) {
  // Runs 420 left and 410 up, crossing the top edge near x = 58, so only about a quarter of its
  // length can count as pixels.
  measureDrawing(state, [](Screen& s) { s.drawLine(160.f, 100.f, -260.f, -310.f, 7); });
}
BENCHMARK(BM_DrawLineClippedRay);

// Both ends far outside, near the 16-bit limits, on opposite sides of the screen.
void BM_DrawLineClippedFarOff(benchmark::State& state) {
  // The slope is 45000 / 60000 = 0.75, so the line enters at the top near x = 27 and leaves at the
  // bottom near x = 292.
  measureDrawing(state, [](Screen& s) { s.drawLine(-30000, -22520, 30000, 22480, 7); });
}
BENCHMARK(BM_DrawLineClippedFarOff);

void BM_DrawEllipseBall(benchmark::State& state) {
  measureDrawing(state, [](Screen& s) { s.drawEllipse(160.f, 100.f, 30.f, 7, 0.5f); });
}
BENCHMARK(BM_DrawEllipseBall);

void BM_DrawEllipseHead(benchmark::State& state) {
  measureDrawing(state, [](Screen& s) { s.drawEllipse(160, 88, 10.f, -1); });
}
BENCHMARK(BM_DrawEllipseHead);

// The ten strings of the title word, in characters of stroke text per second.
void BM_DrawStrokesTitle(benchmark::State& state) {
  static const char* const strings[] = {"c9bl131bu58d75f25e25u75bd100",
                                        "bl51bu100d75f25e25u75bd100",
                                        "c10br20u50r50bl50bd25r40bl40bd25r50",
                                        "bl51u50r50bl50bd25r40bl40bd25r50",
                                        "c11br20u50f25e25d50bu50",
                                        "bd50bl51u50f25e25d50bu50",
                                        "c12br20bu25d75r25u75bd75",
                                        "bl26bu75d75r25u75bd75",
                                        "c13br25u15bu10u75",
                                        "c13l1d75bd10d15"};
  Canvas canvas;
  std::int64_t characters = 0;
  for (const char* s : strings) characters += static_cast<std::int64_t>(std::strlen(s));
  for (auto _ : state) {
    // The strings hold only relative moves, which together end 124 right and 42 down of their
    // start; without this absolute move each pass would begin further off.
    canvas.screen.drawStrokes("bm160,100");
    for (const char* s : strings) canvas.screen.drawStrokes(s);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * characters);
}
BENCHMARK(BM_DrawStrokesTitle);

void BM_PrintText(benchmark::State& state) {
  Canvas canvas;
  const std::string row(ScreenState::columns, '0');
  for (auto _ : state) {
    // Back to the same place each pass, so that every row overprints the last instead of moving
    // down the screen.
    canvas.screen.moveCursor(1, 1);
    canvas.screen.printText(row);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(row.size()));
}
BENCHMARK(BM_PrintText);

void BM_ClearScreen(benchmark::State& state) {
  Canvas canvas;
  for (auto _ : state) {
    canvas.screen.clearScreen();
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * Display::width * Display::height);
}
BENCHMARK(BM_ClearScreen);

// What clearing one page costs at the least.
void BM_MemsetOnePage(benchmark::State& state) {
  static Display::Page page{};
  for (auto _ : state) {
    std::memset(page.data(), 0, page.size());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(page.size()));
}
BENCHMARK(BM_MemsetOnePage);

}  // namespace
}  // namespace vemu
