// vemu in a browser: the functions the page calls. The intro plays on the page's own thread;
// whenever it is ahead of the page's clock it sleeps, which yields to the browser (Asyncify), and
// meanwhile the page asks at each animation frame for the picture and the intro's state, and
// pauses and resumes it. The page draws the picture itself, with the window's geometry that
// vemu_layout hands it.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/period/scene_clock.h"
#include "platform/picture/geometry.h"
#include "platform/picture/layout.h"
#include "platform/web/browser_clock.h"
#include "platform/web/rgba_frame.h"
#include "screen/errors.h"
#include "screen/palette.h"

namespace {

vemu::LiveHostOptions on(vemu::WallClock& clock, vemu::LiveHostOptions options) {
  options.clock = &clock;
  return options;
}

// One play of the intro: its clock, the scenes' ends on it (for the benchmark mode), its host,
// whose period time starts when it is made, the intro, and how it ended once it has.
struct Play {
  explicit Play(const vemu::LiveHostOptions& options)
      : host(on(clock, options)), intro(host, &scenes) {}
  vemu::BrowserClock clock;
  vemu::SceneClock scenes{
      [this, start = clock.now()] { return double(clock.now() - start) * 1e-9; }};
  vemu::LiveHost host;
  vemu::Intro intro;
  std::optional<vemu::Outcome> outcome;
};

std::unique_ptr<Play> play;
// Whether the intro of `play` is under way, asleep between two of its slices perhaps: its stack
// holds on to the play until it returns.
bool playing = false;
// A start asked for and not yet begun: whether at the fixed time of day.
std::optional<bool> startAsked;
vemu::RgbaFrame frame;

// The last screenshot's colour numbers, row by row.
std::vector<std::uint8_t> screenshot;

// Where the picture goes on a canvas, as floats: the picture's x, y, width and height, and the
// whole-number pre-scale factors in x and y.
std::array<float, 6> layout{};

vemu::Outcome playToEnd(vemu::Intro& intro) {
  try {
    return intro.run();
  } catch (const std::exception& e) {
    return vemu::Outcome{vemu::failureStatus, e.what()};
  }
}

// Plays the intro each time one has been asked for; returns only at the end of the last.
void playWhileAsked() {
  while (startAsked) {
    vemu::LiveHostOptions options;
    if (*startAsked) options.timeOfDay = vemu::nominalTimeOfDay;
    startAsked.reset();
    play.reset();
    frame.clear();
    play = std::make_unique<Play>(options);
    playing = true;
    play->outcome = playToEnd(play->intro);
    playing = false;
  }
}

const vemu::SceneClock* sceneLog() {
  return play ? &play->scenes : nullptr;
}

std::optional<vemu::Outcome> outcome() {
  return play ? play->outcome : std::nullopt;
}

bool inScenes(int i) {
  return sceneLog() && i >= 0 && i < sceneLog()->size();
}

}  // namespace

extern "C" {

// Plays the intro from the start, ending a play still going on. With `fixedTimeOfDay` the
// random numbers are seeded as on the virtual host, whose scene times the benchmark compares.
// Returns at the intro's first sleep (the page goes on) or, when a play is under way, at once:
// that play ends, and the new one begins where it returns.
EMSCRIPTEN_KEEPALIVE void vemu_start(int fixedTimeOfDay) {
  startAsked = fixedTimeOfDay != 0;
  if (playing) {
    play->host.requestStop(1);
    return;
  }
  playWhileAsked();
}

// Pauses or resumes the intro: period time stands still from the intro's next check against
// the clock (within a slice) and goes on from exactly there. An intro that has ended stays so.
EMSCRIPTEN_KEEPALIVE void vemu_set_paused(int paused) {
  if (playing) play->host.setPaused(paused != 0);
}
EMSCRIPTEN_KEEPALIVE int vemu_paused() {
  return playing && play->host.paused();
}

// How far the intro has come in period time, in nanoseconds (a double holds them exactly).
EMSCRIPTEN_KEEPALIVE double vemu_period_nanoseconds() {
  return play ? static_cast<double>(play->host.periodNow()) : 0;
}

// What the monitor shows now, this many milliseconds after the page first showed it (for the
// text screen's cursor): 320 x 200 RGBA pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vemu_frame(double milliseconds) {
  if (play) frame.update(play->intro.display(), static_cast<std::int64_t>(milliseconds * 1e6));
  return frame.pixels();
}

// Whether the last vemu_frame changed anything since the one before.
EMSCRIPTEN_KEEPALIVE int vemu_frame_changed() {
  return frame.changed();
}

// A screenshot of the last vemu_frame's picture, as the window saves one: its size, its
// colour numbers row by row, and the standard palette they index (16 times red, green and
// blue), for the page to write as a PNG.
EMSCRIPTEN_KEEPALIVE int vemu_screenshot_width() {
  return vemu::screenshotGeometry().width();
}
EMSCRIPTEN_KEEPALIVE int vemu_screenshot_height() {
  return vemu::screenshotGeometry().height();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vemu_screenshot() {
  const vemu::Geometry geometry = vemu::screenshotGeometry();
  const int width = geometry.width();
  screenshot.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(geometry.height()));
  vemu::ScaledRows rows(frame.picture(), geometry);
  std::uint8_t* out = screenshot.data();
  for (int y = 0; y < geometry.height(); ++y) out = std::copy_n(rows(y), width, out);
  return screenshot.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vemu_palette() {
  static_assert(sizeof(vemu::Rgb) == 3);
  return &vemu::standardPalette[0].r;
}

// The intro's end: whether it has come, the exit status, and a fatal error's message (empty
// at a normal end).
EMSCRIPTEN_KEEPALIVE int vemu_ended() {
  return outcome().has_value();
}
EMSCRIPTEN_KEEPALIVE int vemu_status() {
  const auto ended = outcome();
  return ended ? ended->status : 0;
}
EMSCRIPTEN_KEEPALIVE const char* vemu_message() {
  // Kept until the next call: the page copies it at once.
  static std::string message;
  const auto ended = outcome();
  message = ended ? ended->message : "";
  return message.c_str();
}

// The scenes that have ended so far, with the seconds since the start at which each did.
EMSCRIPTEN_KEEPALIVE int vemu_scene_count() {
  return sceneLog() ? sceneLog()->size() : 0;
}
EMSCRIPTEN_KEEPALIVE const char* vemu_scene_name(int i) {
  return inScenes(i) ? sceneLog()->name(i) : "";
}
EMSCRIPTEN_KEEPALIVE double vemu_scene_seconds(int i) {
  return inScenes(i) ? sceneLog()->seconds(i) : 0;
}

// The window's geometry for a canvas of this many device pixels; see `layout`.
EMSCRIPTEN_KEEPALIVE const float* vemu_layout(int width, int height) {
  // As large as a canvas may be in the browsers the page is for.
  constexpr vemu::Size largestCanvas{16384, 16384};
  const vemu::Rect picture = vemu::pictureRect(vemu::Size{width, height});
  const vemu::Size factors = vemu::prescaleFactors(picture, largestCanvas);
  layout = {static_cast<float>(picture.x),     static_cast<float>(picture.y),
            static_cast<float>(picture.width), static_cast<float>(picture.height),
            static_cast<float>(factors.width), static_cast<float>(factors.height)};
  return layout.data();
}

}  // extern "C"
