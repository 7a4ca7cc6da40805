/*
 * Turns the command line into a ParsedArguments and reports problems as text instead of
 * exceptions. CLI11 only splits the arguments: it hands raw strings to callbacks, which check them
 * and throw Refusal with the message for the user. Options that take a value come from one table,
 * used both to register them and to word the message for a missing value. Checks that involve
 * several options run last, and only when a capture is asked for.
 */
#include "platform/capture/options.h"

#include <CLI/CLI.hpp>

#include <charconv>
#include <cstdint>
#include <functional>
#include <stdexcept>
#include <string_view>

#include "platform/capture/gif_recorder.h"
#include "platform/capture/staged_path.h"

namespace vemu::capture {

namespace {

// The help text in usage() states this limit and the GIF's refresh limit in words, so they must be
// changed together.
constexpr int maxScale = 8;
constexpr int maxRefreshHz = 1000;
constexpr std::int64_t maxPollNanoseconds = 1'000'000'000;

// What is wrong with the command line, as the user reads it.
class Refusal : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Whole decimal numbers only: CLI11 2.1.2 would read 0x10 as 16 and 010 as 8, and " 5" as 5.
template <typename Number>
bool parseNumber(std::string_view text, Number& value, Number low, Number high) {
  Number parsed{};
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed);
  // Parsing must succeed and use up the whole text. "0x10" stops at the x and "12x" at the x, so
  // both are refused, as are a leading space, a plus sign, the empty text and a number too large
  // for the type. "010" is read as 10.
  if (error != std::errc() || end != text.data() + text.size()) return false;
  if (parsed < low || parsed > high) return false;
  // Set only on success: a refused text leaves the caller's value as it was.
  value = parsed;
  return true;
}

// Two decimal digits at text[at], at most `high`. Digits only: from_chars alone takes "-0".
bool twoDigits(std::string_view text, std::size_t at, int high, int& value) {
  // Checked before the digits are read, so that a short text is refused rather than read past its
  // end.
  if (at + 2 > text.size()) return false;
  const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
  if (!isDigit(text[at]) || !isDigit(text[at + 1])) return false;
  return parseNumber(text.substr(at, 2), value, 0, high);
}

// One option that takes a value: its name and what it does with the value, throwing Refusal
// when the value is wrong.
struct Setting {
  // Also what missingValue() compares, so it has to be the full name with its dashes.
  const char* name;
  std::function<void(const std::string& value, CaptureOptions&)> take;
};

Setting path(const char* name, std::string CaptureOptions::*field) {
  return {name, [name, field](const std::string& value, CaptureOptions& o) {
            if (value.empty()) throw Refusal(std::string(name) + " needs a path");
            // Catches a forgotten path, as in "--gif --raw out", where the next option would
            // become the file name. A lone "-" passes, since it stands for standard output.
            if (value.starts_with("--")) {
              throw Refusal(std::string(name) + " needs a path, not the option " + value);
            }
            o.*field = value;
          }};
}

// A whole number from low to high, `what` saying what it counts.
template <typename Number>
Setting number(const char* name, Number& (*field)(CaptureOptions&), Number low, Number high,
               const char* what) {
  // `field` is a function rather than a pointer to a member, so that it can reach into the nested
  // host options. The unary + in the table turns each lambda into such a pointer, without which
  // the compiler could not deduce Number.
  return {name, [=](const std::string& value, CaptureOptions& o) {
            if (!parseNumber(value, field(o), low, high)) {
              throw Refusal(std::string(name) + " needs " + what + " from " + std::to_string(low) +
                            " to " + std::to_string(high) + ", not '" + value + "'");
            }
          }};
}

void takeTimeOfDay(const std::string& value, CaptureOptions& o) {
  o.localTimeOfDay = value == "now";
  // For "now" nothing is parsed and host.timeOfDay keeps its value; only the flag is set.
  if (!o.localTimeOfDay && !parseTimeOfDay(value, o.host.timeOfDay)) {
    throw Refusal("--time-of-day needs HH:MM:SS.cc (00:00:00.00 to 23:59:59.99) or now, not '" +
                  value + "'");
  }
}

const std::vector<Setting>& settings() {
  // Static because the callbacks made in describe() keep references to its entries. Built once, at
  // the first call.
  static const std::vector<Setting> table{
      path("--gif", &CaptureOptions::gif),
      path("--png-frames", &CaptureOptions::pngFrames),
      path("--raw", &CaptureOptions::raw),
      path("--stills", &CaptureOptions::stills),
      path("--scene-pages", &CaptureOptions::scenePages),
      path("--font-sheet", &CaptureOptions::fontSheet),
      {"--time-of-day", takeTimeOfDay},
      number(
          "--poll-ns", +[](CaptureOptions& o) -> std::int64_t& { return o.host.pollNanoseconds; },
          std::int64_t{1}, maxPollNanoseconds, "a whole number of nanoseconds"),
      number(
          "--refresh-hz", +[](CaptureOptions& o) -> int& { return o.host.refreshHz; }, 1,
          maxRefreshHz, "a whole number"),
      number(
          "--scale", +[](CaptureOptions& o) -> int& { return o.scale; }, 1, maxScale,
          "a whole number"),
  };
  return table;
}

void refuseRepeats(const std::string& name, const CLI::results_t& values) {
  if (values.size() > 1) throw Refusal(name + " is given twice");
}

// The options that take no value. CLI11 hands over "true" for each plain use and the text after
// "=" for NAME=TEXT.
void addSwitch(CLI::App& app, const std::string& names, const std::function<void()>& take,
               bool once) {
  app.add_option(names,
                 [names, take, once](const CLI::results_t& values) {
                   // Takes the last of the listed names for messages: "-h,--help" gives "--help".
                   // Without a comma rfind() returns npos, and adding 1 wraps to 0, which keeps
                   // the whole name.
                   const std::string name = names.substr(names.rfind(',') + 1);
                   for (const std::string& v : values) {
                     if (v != "true") throw Refusal(name + " takes no value");
                   }
                   // Values are checked before repeats, so "--aspect=1 --aspect" is told that the
                   // option takes no value.
                   if (once) refuseRepeats(name, values);
                   take();
                   return true;
                 })
      ->expected(0);
}

// Every option refuses a second use, except --help.
void describe(CLI::App& app, ParsedArguments& result) {
  // Removes CLI11's built-in help option, which would otherwise clash with the -h and --help added
  // below.
  app.set_help_flag();
  // Unknown arguments are then collected instead of thrown, so that unexpected() can word the
  // message.
  app.allow_extras();
  // Must come before the options are added, since each copies the defaults when it is made. Taking
  // all values is what lets a second use reach refuseRepeats().
  app.option_defaults()->multi_option_policy(CLI::MultiOptionPolicy::TakeAll);
  for (const Setting& s : settings()) {
    // `result` is held by reference, so it must outlive the parsing, as the local in
    // parseArguments() does.
    app.add_option(s.name, [&s, &result](const CLI::results_t& values) {
      refuseRepeats(s.name, values);
      s.take(values.front(), result.options);
      return true;
    });
  }
  addSwitch(
      app, "--aspect", [&result] { result.options.aspect = true; }, true);
  addSwitch(
      app, "-h,--help", [&result] { result.action = ParsedArguments::Action::help; }, false);
  addSwitch(
      app, "--version", [&result] { result.action = ParsedArguments::Action::version; }, true);
}

// CLI11 leaves what it did not take: the first of those is what is wrong.
std::string unexpected(const std::string& argument) {
  if (argument.starts_with('-') && argument != "-") {
    // Cut at the "=", so "--foo=3" is reported as --foo. Without one, find() returns npos and the
    // whole text is kept.
    return "unknown option " + argument.substr(0, argument.find('='));
  }
  return "unexpected argument '" + argument + "'";
}

// The one way to leave an option without its value is to end the command line with it: NAME or
// NAME=, which gives the empty value its own message.
std::string missingValue(const std::string& last) {
  const std::string name = last.substr(0, last.find('='));
  // The name is shorter than the argument only if there was an "=". For "--scale=" the setting is
  // then given an empty value, and the Refusal it throws, with the range it needs, replaces the
  // plain message below.
  if (name.size() < last.size()) {
    for (const Setting& s : settings()) {
      // Needed only because a setting writes somewhere; what it stores is thrown away.
      CaptureOptions ignored;
      if (name == s.name) s.take("", ignored);
    }
  }
  return name + " needs a value";
}

void checkCombination(const CaptureOptions& o) {
  // The default refresh rate is tested as well, since only the final value counts, in whatever
  // order the options were given.
  if (!o.gif.empty() && o.host.refreshHz > GifRecorder::maxRefreshHz) {
    throw Refusal("--gif counts hundredths of a second: it needs --refresh-hz of at most " +
                  std::to_string(GifRecorder::maxRefreshHz));
  }
  // Standard output is no path.
  const std::string* paths[] = {&o.gif,    &o.pngFrames,  o.raw == "-" ? nullptr : &o.raw,
                                &o.stills, &o.scenePages, &o.fontSheet};
  for (std::size_t i = 0; i < std::size(paths); ++i) {
    // Starting at i + 1 compares each pair once and no path with itself. Paths are compared by
    // destination, not by spelling, and the message names the later one of the list.
    for (std::size_t j = i + 1; j < std::size(paths); ++j) {
      if (paths[i] && paths[j] && !paths[i]->empty() && !paths[j]->empty() &&
          sameDestination(*paths[i], *paths[j])) {
        throw Refusal("two outputs cannot both be written to " + *paths[j]);
      }
    }
  }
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
  // 240 rows in place of 200 stretch each pixel row by 6/5. Only a scale divisible by 5 makes that
  // even: at 5 the frame is 1600 x 1200 and each row is repeated 6 times, while smaller scales
  // give rows of unequal height.
  return (aspect ? 240 : 200) * scale;
}

bool parseTimeOfDay(const std::string& text, TimeOfDay& time) {
  TimeOfDay t;
  // The length is tested first because the && chain then reads text[2] and text[5] only when they
  // exist. Only "HH:MM:SS" and "HH:MM:SS.cc" have a fitting length, so "9:05:00" is refused, and
  // "24:00:00" fails on the hour.
  const bool clock = (text.size() == 8 || text.size() == 11) && text[2] == ':' && text[5] == ':' &&
                     twoDigits(text, 0, 23, t.hours) && twoDigits(text, 3, 59, t.minutes) &&
                     twoDigits(text, 6, 59, t.seconds);
  if (!clock) return false;
  if (text.size() == 11 && !(text[8] == '.' && twoDigits(text, 9, 99, t.hundredths))) {
    return false;
  }
  // Copied out only at the end, so `time` is untouched when any part is wrong. Without a fraction
  // the hundredths keep the value a new TimeOfDay has.
  time = t;
  return true;
}

ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments result;
  try {
    CLI::App app;
    describe(app, result);
    // CLI11 takes a vector of arguments from its back, so they are handed over in reverse to be
    // read in the order typed.
    app.parse(std::vector<std::string>(arguments.rbegin(), arguments.rend()));
    // Comes after the callbacks: a wrong value is reported ahead of an unknown option, wherever
    // the two stand.
    if (!app.remaining().empty()) throw Refusal(unexpected(app.remaining().front()));
    // Asking for help or the version skips this, so a clash between outputs does not hide the
    // answer.
    if (result.action == ParsedArguments::Action::capture) checkCombination(result.options);
  } catch (const Refusal& refusal) {
    // Refusal is no CLI::Error, so one thrown in a callback comes through CLI11 to this handler
    // with its message unchanged.
    result.error = refusal.what();
  } catch (const CLI::ArgumentMismatch&) {
    // missingValue() may throw a Refusal of its own, which the handlers beside this one would not
    // catch. This handler must also stand before the one for CLI::Error, the base class.
    try {
      result.error = missingValue(arguments.back());
    } catch (const Refusal& refusal) {
      result.error = refusal.what();
    }
  } catch (const CLI::Error& error) {
    result.error = error.what();
  }
  // An error overrides any action chosen earlier: "--help --scale 9" fails with the message about
  // the scale.
  if (!result.error.empty()) result.action = ParsedArguments::Action::fail;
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
  --version             the version, the copyright and the licence

Frames, GIF and raw show the colours as the window does; stills, scene pages and the font sheet
are indexed PNGs whose pixel values are the colour numbers 0-15. A file or directory output is
written under a temporary name beside its destination, and all are renamed into place together
when the capture succeeds; devices and FIFOs are written directly, links are followed. An output
directory must not exist yet or be empty. Every option is given at most once.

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
