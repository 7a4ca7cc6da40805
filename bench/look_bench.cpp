// The looks' cost per frame at the window's sizes, on one core: a whole frame, and the redraw of
// a small change.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <memory>
#include <random>
#include <vector>

#include "platform/look/look.h"
#include "screen/font.h"

namespace vemu {
namespace {

// Every pixel a colour of its own: no run of equal neighbours to take a shortcut on.
std::unique_ptr<Picture> noise() {
  auto picture = std::make_unique<Picture>();
  std::mt19937 random(1);
  for (auto& p : picture->pixels) p = static_cast<std::uint8_t>(random() % 16);
  return picture;
}

// Areas and edges, as in most of the intro: bands of colour, a few pixels on black.
std::unique_ptr<Picture> areas() {
  auto picture = std::make_unique<Picture>();
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      picture->pixels[y * Picture::width + x] = y < 120 ? static_cast<std::uint8_t>(x / 20) : 0;
    }
  }
  for (int i = 0; i < 150; ++i) picture->pixels[(130 + i / 3) * Picture::width + 20 + 2 * i] = 15;
  return picture;
}

// The opening's busiest picture: a screenful of grey characters, 40 x 25 of them.
std::unique_ptr<Picture> text() {
  auto picture = std::make_unique<Picture>();
  const auto& glyph = glyphFor('0');
  for (int y = 0; y < Picture::height; ++y) {
    for (int x = 0; x < Picture::width; ++x) {
      const bool lit = glyph[static_cast<std::size_t>(y % 8)] & (0x80u >> (x % 8));
      picture->pixels[y * Picture::width + x] = lit ? 8 : 0;
    }
  }
  return picture;
}

void frame(benchmark::State& state, Look look, std::unique_ptr<Picture> (*make)()) {
  const Size size{static_cast<int>(state.range(0)), static_cast<int>(state.range(1))};
  const auto picture = make();
  LookRenderer renderer;
  renderer.configure(look, size);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width) *
                                 static_cast<std::size_t>(size.height));
  for (auto _ : state) {
    renderer.render(*picture, out.data(), static_cast<std::size_t>(size.width));
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * size.width * size.height);
}

void change(benchmark::State& state, Look look) {
  const Size size{1600, 1200};
  const auto picture = areas();
  LookRenderer renderer;
  renderer.configure(look, size);
  std::vector<std::uint32_t> out(static_cast<std::size_t>(size.width * size.height));
  // A caption's worth of text: 80 x 8 picture pixels.
  const Rect changed{120, 96, 80, 8};
  for (auto _ : state) {
    renderer.render(*picture, changed, out.data(), static_cast<std::size_t>(size.width));
    benchmark::ClobberMemory();
  }
}

BENCHMARK_CAPTURE(frame, crt_areas, Look::crt, areas)
    ->Args({1600, 1200})
    ->Args({960, 720})
    ->Args({1440, 1080})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, crt_text, Look::crt, text)
    ->Args({1600, 1200})
    ->Unit(benchmark::kMillisecond);
// 1333 x 1000 is the crt look's size in a 1920 x 1080 screen: edges blend at 255 weights.
BENCHMARK_CAPTURE(frame, crt_noise, Look::crt, noise)
    ->Args({1600, 1200})
    ->Args({1333, 1000})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(frame, sharp_areas, Look::sharp, areas)
    ->Args({1600, 1200})
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(change, crt, Look::crt)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(change, sharp, Look::sharp)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace vemu
