// vemu in a browser: the functions the page's player calls. The intro plays in a worker of the
// page (web/player.js); whenever it is ahead of the clock it sleeps, which yields to the
// worker's event loop (Asyncify), and meanwhile the player asks at each animation frame for the
// picture and the intro's state, and pauses and resumes it. The module draws the picture in the
// page's look at the canvas's size, again only where it changed, and the player puts that part
// on its canvas.
#include <emscripten/emscripten.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "driver/intro.h"
#include "platform/live/live_host.h"
#include "platform/look/canvas.h"
#include "platform/look/placement.h"
#include "platform/moments/moments.h"
#include "platform/overlay/message.h"
#include "platform/period/local_time.h"
#include "platform/period/scene_clock.h"
#include "platform/picture/image_geometry.h"
#include "platform/picture/picture_feed.h"
#include "platform/player/commands.h"
#include "platform/player/playback.h"
#include "platform/player/runs.h"
#include "platform/web/browser_clock.h"
#include "screen/errors.h"
#include "screen/palette.h"

namespace {

// Tells the page's player that the picture or the intro's state may have changed: it asks for an
// animation frame then, and for none while nothing changes.
// clang-format off
EM_JS(void, vemu_tell_page, (), {
  if (Module.vemuNews) Module.vemuNews();
});
// clang-format on

vemu::LiveHostOptions on(vemu::WallClock& clock, vemu::LiveHostOptions options) {
  options.clock = &clock;
  return options;
}

// One play of the intro: its clock, the scenes' ends on it (for the benchmark mode, and only
// observed there: each end waits for the real clock), its host, whose period time starts when
// it is made, the intro, and how it ended once it has.
struct Play {
  Play(const vemu::LiveHostOptions& options, bool logScenes)
      : host(on(clock, options)),
        intro(host, logScenes ? &scenes : nullptr),
        logsScenes(logScenes) {}
  // Whether the monitor has changed since the page last heard; tells it if so.
  void tellPageOfChanges() {
    if (host.changes() == told) return;
    told = host.changes();
    vemu_tell_page();
  }
  vemu::BrowserClock clock{[this] { tellPageOfChanges(); }};
  // A scene ends when the real clock reaches it, as a change of the picture shows.
  vemu::SceneClock scenes{[this, start = clock.now()] {
    host.keepUp();
    return double(clock.now() - start) * 1e-9;
  }};
  vemu::LiveHost host;
  vemu::Intro intro;
  std::optional<vemu::Outcome> outcome;
  std::uint64_t told = 0;
  bool logsScenes = false;
};

// How the page keeps period time in step with its clock: every change of the picture waits for
// the display refresh that shows it, so that the thread wakes at most once a refresh while the
// picture changes and otherwise every slice, long enough to wake rarely and short enough for
// the timeline's playhead.
vemu::StepRules pageSteps() {
  vemu::StepRules rules;
  rules.slice = 50'000'000;
  rules.holdChanges = true;
  return rules;
}

std::unique_ptr<Play> play;
// Whether the plays to come log their scenes' ends (vemu_log_scenes).
bool logScenes = false;
// Whether the intro of `play` is under way, asleep between two of its slices perhaps: its stack
// holds on to the play until it returns.
bool playing = false;
// A start asked for and not yet begun, with its host's options.
std::optional<vemu::LiveHostOptions> startAsked;
// The player the page drives: where its commands and the timeline go in the run that plays,
// the messages and the state; made for each time of day.
std::unique_ptr<vemu::Playback> playback;
// The monitor's picture as the page last took it.
vemu::PictureFeed frame;
// The picture in the look the page asks for, as RGBA bytes for its canvas.
vemu::LookCanvas lookCanvas(vemu::ChannelOrder::abgr);
// Where the look's picture goes on the canvas and what of it was drawn again; see
// vemu_look_draw.
std::array<float, 8> lookDrawn{};
// Where the page writes a text for the calls that take one, NUL-terminated: the page cannot
// lend the module strings of its own while the intro sleeps (Asyncify's calls then return
// promises).
std::array<char, 256> textIn{};

// The last screenshot's colour numbers, row by row.
std::vector<std::uint8_t> screenshot;

vemu::Outcome playToEnd(vemu::Intro& intro) {
  try {
    return intro.run();
  } catch (const std::exception& e) {
    return vemu::Outcome{vemu::failureStatus, e.what()};
  }
}

// Plays the intro each time one has been asked for; returns only at the end of the last.
// A seek back ends a play and asks for the next, on a new host that runs freely to the moment.
void playWhileAsked() {
  while (startAsked) {
    const vemu::LiveHostOptions options = *startAsked;
    startAsked.reset();
    play.reset();
    play = std::make_unique<Play>(options, logScenes);
    playing = true;
    play->outcome = playToEnd(play->intro);
    playing = false;
    vemu_tell_page();
    if (!startAsked) startAsked = vemu::runAfter(play->host);
  }
}

// Goes to `to` (a refresh within the run): on the play under way, or, once it has ended, on a
// new one.
void seekTo(std::int64_t to) {
  if (!play) return;
  if (playing) {
    play->host.seek(to);
    return;
  }
  startAsked = vemu::runTo(play->host, to);
  playWhileAsked();
}

// The play under way, or the last, as the playback controls it.
class PageIntro : public vemu::Transport {
 public:
  void seek(std::int64_t periodTime) override { seekTo(periodTime); }
  std::int64_t position() const override { return play ? play->host.position() : 0; }
  void setPaused(bool paused) override {
    if (playing) play->host.setPaused(paused);
  }
  bool paused() const override { return playing && play->host.paused(); }
  void setSpeed(double speed) override {
    if (playing) play->host.setSpeed(speed);
  }
  double speed() const override { return play ? play->host.speed() : 1; }
  bool ended() const override { return play && play->outcome.has_value(); }
};
PageIntro pageIntro;

const vemu::SceneClock* sceneLog() {
  return play && play->logsScenes ? &play->scenes : nullptr;
}

std::optional<vemu::Outcome> outcome() {
  return play ? play->outcome : std::nullopt;
}

bool inScenes(int i) {
  return sceneLog() && i >= 0 && i < sceneLog()->size();
}

// The look numbered `look` in the table of looks; the first for a number out of it.
const vemu::LookRow& lookNumbered(int look) {
  const auto rows = vemu::looks();
  const bool known = look >= 0 && static_cast<std::size_t>(look) < rows.size();
  return rows[known ? static_cast<std::size_t>(look) : 0];
}

}  // namespace

extern "C" {

// Where the page puts the text for vemu_parse_moment and vemu_message_image, and how long it
// may be with its NUL.
EMSCRIPTEN_KEEPALIVE char* vemu_text_in() {
  return textIn.data();
}
EMSCRIPTEN_KEEPALIVE int vemu_text_in_size() {
  return static_cast<int>(textIn.size());
}

// The time of day of the plays to come, in hundredths of a second since midnight (the virtual
// host's, 12:00:00.00, lets the benchmark compare scene times); -1 for the local clock's, read
// now, once, so that every seek back plays the same run and the timeline is that run's.
EMSCRIPTEN_KEEPALIVE void vemu_prepare(int hundredths) {
  const vemu::TimeOfDay timeOfDay =
      hundredths < 0 ? vemu::localTimeOfDay()
                     : vemu::TimeOfDay{hundredths / 360'000, hundredths / 6000 % 60,
                                       hundredths / 100 % 60, hundredths % 100};
  const vemu::Look look = playback ? playback->look() : vemu::Look::crt;
  const bool loop = playback && playback->loops();
  playback = std::make_unique<vemu::Playback>(timeOfDay);
  playback->setLook(look);
  playback->setLoop(loop);
  playback->control(&pageIntro);
}

// The moment named in vemu_text_in (vemu::parseMoment), in nanoseconds; -1 when it is none.
EMSCRIPTEN_KEEPALIVE double vemu_parse_moment() {
  if (!playback) vemu_prepare(-1);
  textIn.back() = '\0';
  const auto moment = vemu::parseMoment(textIn.data(), playback->moments().scenes());
  return moment ? static_cast<double>(*moment) : -1;
}

// Plays the intro from its start, ending a play still going on: paused or not, at `speed`,
// running freely first to `startNanoseconds` (rounded to a refresh within the run).
// Returns at the intro's first sleep (the page goes on) or, when a play is under way, at once:
// that play ends, and the new one begins where it returns.
EMSCRIPTEN_KEEPALIVE void vemu_start(double startNanoseconds, int paused, double speed) {
  if (!playback) vemu_prepare(-1);
  vemu::LiveHostOptions options;
  options.timeOfDay = playback->timeOfDay();
  options.start = playback->within(static_cast<std::int64_t>(startNanoseconds));
  options.paused = paused != 0;
  options.speed = speed;
  options.steps = pageSteps();
  frame.reset();
  startAsked = options;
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

// Seeks, as the player's keys do: to a moment (nanoseconds, rounded to a refresh within the
// run), by `refreshes` from the frame on show, or to the start of the next or this (or the
// previous) scene. Returns the moment gone to, in nanoseconds.
EMSCRIPTEN_KEEPALIVE double vemu_seek(double nanoseconds) {
  if (!playback) return 0;
  const std::int64_t to = playback->within(static_cast<std::int64_t>(nanoseconds));
  seekTo(to);
  return static_cast<double>(to);
}
EMSCRIPTEN_KEEPALIVE double vemu_seek_refreshes(int refreshes) {
  if (!play || !playback) return 0;
  return vemu_seek(
      static_cast<double>(playback->moments().byRefreshes(play->host.position(), refreshes)));
}
EMSCRIPTEN_KEEPALIVE double vemu_seek_scene(int next) {
  if (!play || !playback) return 0;
  const auto to = playback->moments().sceneStart(play->host.position(), next != 0);
  return to ? vemu_seek(static_cast<double>(*to)) : static_cast<double>(play->host.position());
}
// Whether a seek is on its way to its moment.
EMSCRIPTEN_KEEPALIVE int vemu_seeking() {
  return play && play->host.seeking();
}
// Whether the intro stands still, paused, where it came to (a seek's moment included): not yet
// when a pause has only been asked for.
EMSCRIPTEN_KEEPALIVE int vemu_standing() {
  return playing && play->host.standstill().has_value();
}
// "0:16.250  proverbs-and-banner" for a moment in nanoseconds.
EMSCRIPTEN_KEEPALIVE const char* vemu_describe(double nanoseconds) {
  static std::string text;  // kept until the next call: the page copies it at once
  text = playback ? playback->moments().describe(static_cast<std::int64_t>(nanoseconds)) : "";
  return text.c_str();
}
// Where the intro is, in nanoseconds of period time: a seek's moment, or its last check.
EMSCRIPTEN_KEEPALIVE double vemu_position() {
  return play ? static_cast<double>(play->host.position()) : 0;
}

// Sets how many times as fast as the real clock period time runs; the next speed of the player's.
EMSCRIPTEN_KEEPALIVE void vemu_set_speed(double speed) {
  if (playing) play->host.setSpeed(speed);
}
EMSCRIPTEN_KEEPALIVE double vemu_next_speed(double speed, int faster) {
  return vemu::nextSpeed(speed, faster != 0);
}

// The player's commands as JSON text: [{"name":"pause","keys":["Space","P"],"help":"pause and
// resume","page":true}, ...], in the order the help lists them.
EMSCRIPTEN_KEEPALIVE const char* vemu_commands() {
  static const std::string json = vemu::commandsJson();
  return json.c_str();
}

// Performs the command named in vemu_text_in; 1 when done, 0 when there is none such. The
// page itself does what only it can (fullscreen, screenshots, showing the help).
EMSCRIPTEN_KEEPALIVE int vemu_command() {
  if (!playback) vemu_prepare(-1);
  textIn.back() = '\0';
  const bool done = playback->perform(textIn.data());
  if (done) vemu_tell_page();
  return done ? 1 : 0;
}

// The looks, in the order of their numbers here: how many, and each one's name.
EMSCRIPTEN_KEEPALIVE int vemu_look_count() {
  return static_cast<int>(vemu::looks().size());
}
EMSCRIPTEN_KEEPALIVE const char* vemu_look_name(int look) {
  return lookNumbered(look).name.data();
}

// The look the page shows (its number: 0 sharp, 1 crt), which the "look" command turns.
EMSCRIPTEN_KEEPALIVE void vemu_set_look(int look) {
  if (!playback) vemu_prepare(-1);
  playback->setLook(lookNumbered(look).look);
}

// What the page shows of the player, as JSON text: {"position":NS,"paused":B,"speed":X,
// "loop":B,"look":"crt","scene":"NAME","message":"TEXT or empty","duration":NS,"ended":B,
// "help":B,"mark":"4x loop"}. The message is the one over the picture now.
EMSCRIPTEN_KEEPALIVE const char* vemu_state() {
  static std::string json;  // kept until the next call: the page copies it at once
  if (!playback) vemu_prepare(-1);
  const vemu::PlaybackState state = playback->state();
  const auto flag = [](bool b) { return b ? "true" : "false"; };
  char numbers[160];
  std::snprintf(numbers, sizeof numbers,
                R"({"position":%lld,"paused":%s,"speed":%.17g,"loop":%s,"duration":%lld,)"
                R"("ended":%s,"help":%s,)",
                static_cast<long long>(state.position), flag(state.paused), state.speed,
                flag(state.loop), static_cast<long long>(state.duration), flag(state.ended),
                flag(state.help));
  json = numbers;
  json += R"("look":)" + vemu::jsonString(vemu::lookName(state.look));
  json += R"(,"scene":)" + vemu::jsonString(state.scene);
  json += R"(,"message":)" + vemu::jsonString(state.message);
  json += R"(,"mark":)" + vemu::jsonString(playback->mark()) + "}";
  return json.c_str();
}

// The message in vemu_text_in as the presenters lay it over the picture (vemu::drawMessage),
// for a picture this many device pixels high: four 32-bit numbers, its width and height and where
// it goes from the picture's corner, then RGBA pixels row by row.
EMSCRIPTEN_KEEPALIVE const std::uint8_t* vemu_message_image(int pictureHeight) {
  static std::vector<std::uint8_t> image;
  const int scale = vemu::messageScale(pictureHeight);
  textIn.back() = '\0';
  const vemu::MessageImage message = vemu::drawMessage(textIn.data(), scale);
  const auto count = message.argb.size();
  const vemu::Rect place =
      vemu::messagePlace(vemu::Rect{0, 0, 0, pictureHeight}, message.size, scale);
  constexpr std::size_t header = 16;
  image.assign(header + count * 4, 0);
  const std::int32_t numbers[4] = {message.size.width, message.size.height, place.x, place.y};
  std::memcpy(image.data(), numbers, sizeof numbers);
  vemu::unpackPixels(message.argb, std::span(image).subspan(header), vemu::PixelBytes::rgba);
  return image.data();
}

// The run's scenes for the timeline: how many, and each one's name, start and length in
// seconds.
EMSCRIPTEN_KEEPALIVE int vemu_timeline_count() {
  return playback ? static_cast<int>(playback->moments().scenes().size()) : 0;
}
EMSCRIPTEN_KEEPALIVE const char* vemu_timeline_name(int i) {
  return playback ? playback->moments().scenes().at(static_cast<std::size_t>(i)).name.c_str() : "";
}
EMSCRIPTEN_KEEPALIVE double vemu_timeline_start(int i) {
  return playback
             ? double(playback->moments().scenes().at(static_cast<std::size_t>(i)).start) * 1e-9
             : 0;
}
EMSCRIPTEN_KEEPALIVE double vemu_timeline_length(int i) {
  return playback
             ? double(playback->moments().scenes().at(static_cast<std::size_t>(i)).length) * 1e-9
             : 0;
}

// How far the intro has come in period time, in nanoseconds (a double holds them exactly).
EMSCRIPTEN_KEEPALIVE double vemu_period_nanoseconds() {
  return play ? static_cast<double>(play->host.periodNow()) : 0;
}

// Takes what the monitor shows now, this many milliseconds after the player began (for
// the text screen's cursor), for vemu_look_draw and screenshots.
EMSCRIPTEN_KEEPALIVE void vemu_frame(double milliseconds) {
  if (play) frame.refresh(play->intro.display(), static_cast<std::int64_t>(milliseconds * 1e6));
}

// When the picture of the last vemu_frame changes by itself (the text screen's cursor blinks),
// in the same milliseconds; -1 when only the intro changes it.
EMSCRIPTEN_KEEPALIVE double vemu_next_blink(double milliseconds) {
  if (!frame.textScreen()) return -1;
  const auto now = static_cast<std::int64_t>(milliseconds * 1e6);
  return static_cast<double>(vemu::nextTextCursorChange(now)) / 1e6;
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
  const vemu::ImageGeometry geometry = vemu::screenshotGeometry();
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

// Whether the plays started from now on log when each scene ends, for the benchmark mode (off
// unless asked: each logged end waits for the real clock to reach it).
EMSCRIPTEN_KEEPALIVE void vemu_log_scenes(int on) {
  logScenes = on != 0;
}

// The scenes that have ended so far in a play that logs them, with the seconds since the start
// at which each did; none otherwise.
EMSCRIPTEN_KEEPALIVE int vemu_scene_count() {
  return sceneLog() ? sceneLog()->size() : 0;
}
EMSCRIPTEN_KEEPALIVE const char* vemu_scene_name(int i) {
  return inScenes(i) ? sceneLog()->name(i) : "";
}
EMSCRIPTEN_KEEPALIVE double vemu_scene_seconds(int i) {
  return inScenes(i) ? sceneLog()->seconds(i) : 0;
}

// The last vemu_frame's picture in a look (its number, as for vemu_set_look; crt is sharp below 3
// rows a line) for a canvas of this many device pixels: as floats the picture's x, y, width and
// height on the canvas, and the part of it drawn again since the last call (x, y, width and height
// within the picture; none when nothing changed). The pixels, RGBA row by row at the picture's
// width, come from vemu_look_pixels.
EMSCRIPTEN_KEEPALIVE const float* vemu_look_draw(int width, int height, int look) {
  const vemu::Look asked = lookNumbered(look).look;
  // Every look takes the rectangle of the page's default look, crt, so that turning between the
  // looks keeps the picture's size in the page.
  const vemu::Rect place = vemu::lookPictureRect(vemu::Look::crt, vemu::Size{width, height});
  const vemu::Rect drawn =
      lookCanvas.draw(frame.picture(), asked, vemu::Size{place.width, place.height});
  const auto f = [](int v) { return static_cast<float>(v); };
  lookDrawn = {f(place.x), f(place.y), f(place.width), f(place.height),
               f(drawn.x), f(drawn.y), f(drawn.width), f(drawn.height)};
  return lookDrawn.data();
}
EMSCRIPTEN_KEEPALIVE const std::uint32_t* vemu_look_pixels() {
  return lookCanvas.pixels();
}

}  // extern "C"
