// vemu in a browser: the functions the page calls. The page starts the intro, which plays on a
// worker of its own, and at each animation frame asks for the picture and the intro's state;
// it draws the picture itself, with the window's geometry that vemu_layout hands it.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/live/live_runner.h"
#include "platform/picture/layout.h"
#include "platform/web/rgba_frame.h"
#include "platform/web/web_host.h"

namespace {

// One play of the intro: its host, whose period time starts when it is made, and the intro on a
// thread of its own (a worker).
struct Play {
  explicit Play(const vemu::LiveHostOptions& options) : host(options) {}
  vemu::WebHost host;
  vemu::LiveRunner runner{host, &host};
};

std::unique_ptr<Play> play;
vemu::RgbaFrame frame;

// Where the picture goes on a canvas, as floats: the picture's x, y, width and height, and the
// whole-number pre-scale factors in x and y.
std::array<float, 6> layout{};

const vemu::SceneLog* sceneLog() {
  return play ? &play->host.scenes() : nullptr;
}

// How the intro ended, once it has.
std::optional<vemu::Outcome> outcome() {
  return play ? play->runner.outcome() : std::nullopt;
}

bool inScenes(int i) {
  return sceneLog() && i >= 0 && i < sceneLog()->size();
}

}  // namespace

extern "C" {

// Plays the intro from the start, ending a play still going on. With `fixedTimeOfDay` the
// random numbers are seeded as on the virtual host, whose scene times the benchmark compares.
EMSCRIPTEN_KEEPALIVE void vemu_start(int fixedTimeOfDay) {
  play.reset();
  frame.clear();
  vemu::LiveHostOptions options;
  if (fixedTimeOfDay) options.timeOfDay = vemu::nominalTimeOfDay;
  play = std::make_unique<Play>(options);
}

// What the monitor shows now, this many milliseconds after the page first showed it (for the
// text screen's cursor): 320 x 200 RGBA pixels.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vemu_frame(double milliseconds) {
  if (play) frame.update(play->runner.display(), static_cast<std::int64_t>(milliseconds * 1e6));
  return frame.pixels();
}

// Whether the last vemu_frame changed anything since the one before.
EMSCRIPTEN_KEEPALIVE int vemu_frame_changed() {
  return frame.changed();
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
