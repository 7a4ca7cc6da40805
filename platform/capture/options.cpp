#include "platform/capture/options.h"

#include <charconv>
#include <cstdint>
#include <map>
#include <string_view>

#include "platform/capture/gif_recorder.h"

namespace vemu::capture {

namespace {

constexpr int maxScale = 8;
constexpr int maxRefreshHz = 1000;
constexpr std::int64_t maxPollNanoseconds = 1'000'000'000;

template <typename Number>
bool parseNumber(std::string_view text, Number& value, Number low, Number high) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  value = parsed;
  return true;
}

// Two decimal digits at text[at], at most `high`.
bool twoDigits(std::string_view text, std::size_t at, int high, int& value) {
  if (at + 2 > text.size()) return false;
  return parseNumber(text.substr(at, 2), value, 0, high);
}

class Parser {
 public:
  explicit Parser(ParsedArguments& result) : result_(result), o_(result.options) {}

  // Handles one option with its value; false with result.error set when it is wrong.
  bool take(std::string_view name, const std::string* value) {
    if (name == "--help" || name == "-h") {
      result_.action = ParsedArguments::Action::help;
      return !value || fail(std::string(name) + " takes no value");
    }
    if (name == "--aspect") {
      o_.aspect = true;
      return !value || fail("--aspect takes no value");
    }
    const auto path = paths().find(name);
    const bool numeric = name == "--scale" || name == "--refresh-hz" || name == "--poll-ns" ||
                         name == "--time-of-day";
    if (path == paths().end() && !numeric) return fail("unknown option " + std::string(name));
    if (!value) return fail(std::string(name) + " needs a value");
    if (path != paths().end()) return takePath(name, o_.*(path->second), *value);
    return takeSetting(name, *value);
  }

  bool needsValue(std::string_view name) const {
    return name != "--help" && name != "-h" && name != "--aspect";
  }

  bool fail(std::string message) {
    result_.action = ParsedArguments::Action::fail;
    result_.error = std::move(message);
    return false;
  }

 private:
  using Field = std::string CaptureOptions::*;
  static const std::map<std::string_view, Field>& paths() {
    static const std::map<std::string_view, Field> table{
        {"--gif", &CaptureOptions::gif},
        {"--png-frames", &CaptureOptions::pngFrames},
        {"--raw", &CaptureOptions::raw},
        {"--stills", &CaptureOptions::stills},
        {"--scene-pages", &CaptureOptions::scenePages},
        {"--font-sheet", &CaptureOptions::fontSheet},
    };
    return table;
  }

  bool takePath(std::string_view name, std::string& field, const std::string& value) {
    if (value.empty()) return fail(std::string(name) + " needs a path");
    if (value.starts_with("--")) {
      return fail(std::string(name) + " needs a path, not the option " + value);
    }
    if (!field.empty()) return fail(std::string(name) + " is given twice");
    field = value;
    return true;
  }

  bool takeSetting(std::string_view name, const std::string& value) {
    if (name == "--scale" && !parseNumber(value, o_.scale, 1, maxScale)) {
      return fail("--scale needs a whole number from 1 to " + std::to_string(maxScale) + ", not '" +
                  value + "'");
    }
    if (name == "--refresh-hz" && !parseNumber(value, o_.host.refreshHz, 1, maxRefreshHz)) {
      return fail("--refresh-hz needs a whole number from 1 to " + std::to_string(maxRefreshHz) +
                  ", not '" + value + "'");
    }
    if (name == "--poll-ns" &&
        !parseNumber(value, o_.host.pollNanoseconds, std::int64_t{1}, maxPollNanoseconds)) {
      return fail("--poll-ns needs a whole number of nanoseconds from 1 to " +
                  std::to_string(maxPollNanoseconds) + ", not '" + value + "'");
    }
    if (name == "--time-of-day") {
      o_.localTimeOfDay = value == "now";
      if (!o_.localTimeOfDay && !parseTimeOfDay(value, o_.host.timeOfDay)) {
        return fail("--time-of-day needs HH:MM:SS.cc (00:00:00.00 to 23:59:59.99) or now, not '" +
                    value + "'");
      }
    }
    return true;
  }

  ParsedArguments& result_;
  CaptureOptions& o_;
};

bool checkCombination(const CaptureOptions& o, Parser& parser) {
  if (!o.gif.empty() && o.host.refreshHz > GifRecorder::maxRefreshHz) {
    return parser.fail("--gif counts hundredths of a second: it needs --refresh-hz of at most " +
                       std::to_string(GifRecorder::maxRefreshHz));
  }
  const std::string* paths[] = {&o.gif,    &o.pngFrames,  &o.raw,
                                &o.stills, &o.scenePages, &o.fontSheet};
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    for (std::size_t j = i + 1; j < std::size(paths); ++j) {
      if (!paths[i]->empty() && *paths[i] == *paths[j]) {
        return parser.fail("two outputs cannot both be written to " + *paths[i]);
      }
    }
  }
  return true;
}

}  // namespace

bool CaptureOptions::anyOutput() const {
  return !(gif.empty() && pngFrames.empty() && raw.empty() && stills.empty() &&
           scenePages.empty() && fontSheet.empty());
}

int CaptureOptions::frameWidth() const {
  return 320 * scale;
}

int CaptureOptions::frameHeight() const {
  return (aspect ? 240 : 200) * scale;
}

bool parseTimeOfDay(const std::string& text, TimeOfDay& time) {
  TimeOfDay t;
  const bool clock = (text.size() == 8 || text.size() == 11) && text[2] == ':' && text[5] == ':' &&
                     twoDigits(text, 0, 23, t.hours) && twoDigits(text, 3, 59, t.minutes) &&
                     twoDigits(text, 6, 59, t.seconds);
  if (!clock) return false;
  if (text.size() == 11 && !(text[8] == '.' && twoDigits(text, 9, 99, t.hundredths))) {
    return false;
  }
  time = t;
  return true;
}

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments result;
  Parser parser(result);
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& arg = arguments[i];
    if (!arg.starts_with('-') || arg == "-") {
      parser.fail("unexpected argument '" + arg + "'");
      return result;
    }
    const std::size_t equals = arg.find('=');
    const std::string name = arg.substr(0, equals);
    std::string value;
    const std::string* given = nullptr;
    if (equals != std::string::npos) {
      value = arg.substr(equals + 1);
      given = &value;
    } else if (parser.needsValue(name) && i + 1 < arguments.size()) {
      given = &arguments[++i];
    }
    if (!parser.take(name, given)) return result;
  }
  if (result.action == ParsedArguments::Action::capture) {
    checkCombination(result.options, parser);
  }
  return result;
}

std::string usage() {
  return R"(usage: vemu-capture [OPTION]...
Runs the intro on the virtual host, deterministically and faster than real time, and records it.
With no output it just plays the intro to its end.

Outputs (any number of them in one run):
  --gif FILE            an animated GIF of what the window shows, refresh by refresh
  --png-frames DIR      every distinct frame as DIR/frame-NNNNN.png, and DIR/frames.json
                        (index, file, start and duration in seconds)
  --raw FILE            every refresh as raw RGB24 frames at the refresh rate; - for standard
                        output
  --stills DIR          the visible page at the start of every wait as DIR/wait-NNNNN.png, and
                        DIR/stills.json (index, scene, limit, iterations, time)
  --scene-pages DIR     the eight pages at the end of the start-up and of every scene as
                        DIR/NN-SCENE/page-K.png, and DIR/scenes.json with the screen state
  --font-sheet FILE     the 256 glyphs as a 128 x 128 picture, 16 to a row

How:
  --time-of-day T       the time of day that seeds the random numbers: HH:MM:SS.cc, or now for
                        the local clock (default 12:00:00.00, so that captures repeat exactly)
  --poll-ns N           virtual nanoseconds one event poll takes (default 1000)
  --refresh-hz N        display refreshes a second (default 60; at most 100 with --gif)
  --scale N             repeat every pixel N times across and down in frames, stills, GIF and
                        raw (1 to 8, default 1)
  --aspect              4:3: 240 rows instead of 200 (times N); with --scale 5 every pixel an
                        exact block of 5 x 6, as vemu's screenshots
  -h, --help            this text

Frames, GIF and raw show the colours as the window does; stills, scene pages and the font sheet
are indexed PNGs whose pixel values are the colour numbers 0-15. Every output is written under a
temporary name beside its final one and renamed into place when the capture succeeds; an output
directory must not exist yet or be empty.

Raw frames are 320x200 (times --scale; 320x240 with --aspect) at --refresh-hz frames a second:
  vemu-capture --raw - | ffmpeg -f rawvideo -pixel_format rgb24 -video_size 320x200 \
      -framerate 60 -i - -c:v libx264 -pix_fmt yuv420p vemu.mp4
  vemu-capture --scale 3 --aspect --raw - | ffmpeg -f rawvideo -pixel_format rgb24 \
      -video_size 960x720 -framerate 60 -i - -c:v libx264 -pix_fmt yuv420p vemu.mp4

Exit status: 0 when the capture is complete, 1 when the intro or an output failed, 2 for bad
arguments or an output that cannot be written, 128+N after signal N (130 for Ctrl+C).
)";
}

}  // namespace vemu::capture
