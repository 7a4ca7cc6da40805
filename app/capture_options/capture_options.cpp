/*
 * Turns a capture's command line into options that have been checked against each other, or into
 * one message telling why they were refused, and builds the help text. A single description of the
 * options serves both parsing and the listing of names. Its handlers write straight into the
 * result as the line is parsed, but moments stay text until then, since the time of day they are
 * looked up with may come later on the line. The range is resolved next and the combination
 * checked last; a Refusal thrown on the way becomes the fail action.
 */
#include "app/capture_options/capture_options.h"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "app/program/command_line.h"
#include "app/program/numbers.h"
#include "platform/capture/outputs.h"
#include "platform/capture/staged_path.h"
#include "platform/look/look.h"
#include "platform/moments/moments.h"

namespace vemu::capture {

namespace {

constexpr int maxScale = 8;
constexpr int maxRefreshHz = 1000;
constexpr std::int64_t maxPollNanoseconds = 1'000'000'000;

// An output's path, refused for standard output where the output cannot be written there.
void output(CommandLine& line, const Output& output, CaptureOptions& o) {
  // The handler keeps references to the table's row and to the options and runs only during
  // parsing, so both must outlive this call.
  line.option(output.option, destinationNeeds(output.destination),
              [&output, &o](const std::string& value) {
                // Only a stream can take "-". Throwing here, instead of returning false, lets the
                // message tell a file from a directory.
                if (output.destination != Destination::stream && isStandardOutput(value)) {
                  throw Refusal(std::string(output.option) +
                                (output.destination == Destination::file
                                     ? " writes a file to finish at its end, which standard "
                                       "output cannot take"
                                     : " writes a directory, which standard output cannot take"));
                }
                o.*output.path = value;
                return true;
              });
}

// Only registers handlers, which hold references and pointers into `result`: it must stay in place
// until parsing is over.
void describe(CommandLine& line, ParsedArguments& result) {
  CaptureOptions& o = result.options;
  for (const Output& kind : outputs()) output(line, kind, o);
  line.flag("--lossless", [&o] { o.lossless = true; });
  line.option("--time-of-day", "HH:MM:SS.cc (00:00:00.00 to 23:59:59.99) or now",
              [&o](const std::string& value) {
                // For "now" the short-circuit below skips parseTimeOfDay, so the clock's reading
                // is not overwritten; any other value must parse.
                o.localTimeOfDay = value == "now";
                if (o.localTimeOfDay) o.host.timeOfDay = localTimeOfDay();
                return o.localTimeOfDay || parseTimeOfDay(value, o.host.timeOfDay);
              });
  for (const auto& range : {std::pair{"--from", &result.from}, std::pair{"--to", &result.to}}) {
    // Copied out of the pair because `range` is gone by the time the handler runs, while the
    // string it points to lives on in `result`.
    std::string* text = range.second;
    line.option(range.first, "seconds, m:ss.fff or a scene's name",
                [text](const std::string& value) {
                  *text = value;
                  return true;
                });
  }
  wholeNumberOption(line, "--poll-ns", o.host.pollNanoseconds, std::int64_t{1}, maxPollNanoseconds,
                    " of nanoseconds");
  wholeNumberOption(line, "--refresh-hz", o.host.refreshHz, 1, maxRefreshHz);
  // The flag tells that the option was typed, which the value cannot: --scale 1 is the same as the
  // default. --aspect sets the same flag.
  wholeNumberOption(line, "--scale", o.scale, 1, maxScale, "",
                    [&o] { o.scaleOrAspectGiven = true; });
  line.flag("--aspect", [&o] {
    o.aspect = true;
    o.scaleOrAspectGiven = true;
  });
  // An unknown name leaves the look as it was and returns false.
  line.option("--look", lookChoices(), [&o](const std::string& value) {
    const auto look = lookNamed(value);
    if (look) o.look = *look;
    o.lookGiven = true;
    return look.has_value();
  });
  line.option("--at", "seconds, m:ss.fff or a scene's name", [&result](const std::string& value) {
    result.at = value;
    return true;
  });
  line.option("--size", "WxH, each from 16 to 7680", [&o](const std::string& value) {
    // Splits at the first x: in "1600x1200" it is at 4, so the sides are read from "1600" and
    // "1200".
    const auto by = value.find('x');
    if (by == std::string::npos) return false;
    const auto side = [](std::string_view text) {
      const auto n = readWholeNumber(text);
      // 0 can stand for a bad side because valid ones start at 16. The range is tested before the
      // cast, so the number fits an int.
      return n && *n >= 16 && *n <= 7680 ? static_cast<int>(*n) : 0;
    };
    const Size size{side(std::string_view(value).substr(0, by)),
                    side(std::string_view(value).substr(by + 1))};
    // Both sides are tested before the options are touched: "8x600" gives 0 and 600 and changes
    // nothing.
    if (size.width == 0 || size.height == 0) return false;
    o.posterSize = size;
    o.posterSizeGiven = true;
    return true;
  });
  decimalNumberOption(line, "--speed", 0.25, 4, [&o](double speed) {
    o.speed = speed;
    o.speedGiven = true;
  });
  line.option("--mask", "on or off", [&o](const std::string& value) {
    if (value != "on" && value != "off") return false;
    o.mask = value == "on" ? CrtMask::aperture : CrtMask::none;
    return true;
  });
  // Help and version only change the action, which makes parseArguments skip the range and
  // combination checks. A Refusal during parsing still replaces either with fail.
  line.flag("-h,--help", [&result] { result.action = ParsedArguments::Action::help; });
  line.flag("--version", [&result] { result.action = ParsedArguments::Action::version; });
}

// The recorded part's ends, named by --from and --to, in the run at the capture's time of day.
void readRange(const ParsedArguments& result, CaptureOptions& o) {
  // With no moment named, the range keeps its defaults and no Moments is built.
  if (result.from.empty() && result.to.empty() && result.at.empty()) return;
  Moments moments(o.host.timeOfDay);
  const auto read = [&moments](const char* name, const std::string& text, std::int64_t& at) {
    // An option not given leaves its default in place, so the comparisons below work on defaults
    // and given values alike.
    if (text.empty()) return;
    const auto moment = moments.named(text);
    if (!moment) throw Refusal(noMomentSays(name, text));
    at = *moment;
  };
  read("--from", result.from, o.from);
  if (o.from >= moments.end()) throw Refusal(moments.pastTheEndSays("--from", result.from));
  read("--to", result.to, o.to);
  // Only --from and --at are held against the run's end; --to may lie beyond it, but an empty
  // range is refused.
  if (o.to <= o.from) throw Refusal("--to must come after --from");
  if (result.at.empty()) return;
  std::int64_t at = 0;
  read("--at", result.at, at);
  if (at >= moments.end()) throw Refusal(moments.pastTheEndSays("--at", result.at));
  // The range includes its start and excludes its end: with --from 10 --to 20, --at 10 is accepted
  // and --at 20 refused.
  if (at < o.from || at >= o.to) throw Refusal("--at must be within the part recorded");
  o.posterAt = at;
}

void checkCombination(const CaptureOptions& o) {
  if (o.lossless && o.video.empty()) throw Refusal("--lossless is for --video FILE.mkv");
  if ((o.posterAt || o.posterSizeGiven) && o.poster.empty()) {
    throw Refusal("--at and --size are the poster's: give --poster too");
  }
  // Tests the flag and not the speed, so that --speed 1, the default, is refused without a report
  // too.
  if (o.speedGiven && o.flashReport.empty()) {
    throw Refusal("--speed is the flash report's: give --flash-report too");
  }
  const auto table = outputs();
  // Each pair of outputs is compared once, as j starts after i. Messages therefore name the two in
  // the table's order, not the command line's.
  for (std::size_t i = 0; i < table.size(); ++i) {
    const Output& kind = table[i];
    const std::string& path = o.*kind.path;
    if (path.empty()) continue;
    // An empty string from the row's own check means that it has no objection.
    if (const std::string wrong = kind.check(o); !wrong.empty()) throw Refusal(wrong);
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const std::string& other = o.*table[j].path;
      const bool toStandardOutput = isStandardOutput(path), otherToIt = isStandardOutput(other);
      if (toStandardOutput && otherToIt) {
        throw Refusal(std::string(kind.option) + " and " + table[j].option +
                      " cannot both be written to standard output");
      }
      // An empty path is an output that was not asked for, and standard output was dealt with
      // above, so only real paths are compared.
      if (!toStandardOutput && !otherToIt && !other.empty() && sameDestination(path, other)) {
        throw Refusal("two outputs cannot both be written to " + other);
      }
    }
  }
}

// The outputs' lines of the usage, from the table: the option and its value in a column of 24,
// then what it writes.
std::string outputsUsage() {
  constexpr std::size_t column = 24, width = 96;
  std::string text;
  for (const Output& kind : outputs()) {
    std::string head = std::string("  ") + kind.option + " " + kind.value;
    // Pads to the column, but keeps at least two spaces after a long head: 12 characters become
    // 24, 30 become 32.
    head.resize(std::max(column, head.size() + 2), ' ');
    std::string lines = kind.usage;
    if (kind.destination == Destination::file) {           // FILE, yet not -
      const std::size_t lastLine = lines.rfind('\n') + 1;  // 0 for a single line
      // The 8 is the length of " (not -)". A last line of 64 characters still takes the note, as
      // 24 + 64 + 8 is 96; at 65 the note moves to a line of its own.
      lines += column + lines.size() - lastLine + 8 > width ? "\n(not -)" : " (not -)";
    }
    // The bound is <= so that an empty text still prints its head. For "ab\ncd", of size 5, start
    // goes 0, 3, 6 and the loop ends.
    for (std::size_t start = 0; start <= lines.size();) {
      const std::size_t end = std::min(lines.find('\n', start), lines.size());
      text +=
          (start == 0 ? head : std::string(column, ' ')) + lines.substr(start, end - start) + '\n';
      start = end + 1;
    }
  }
  return text;
}

}  // namespace

// The result is declared outside the try so that it survives a refusal; its options may then be
// partly filled, and only the action and the error count. Exceptions other than Refusal pass
// through to the caller.
ParsedArguments parseArguments(const std::vector<std::string>& arguments) {
  ParsedArguments result;
  try {
    CommandLine line;
    describe(line, result);
    line.parse(arguments);
    if (result.action == ParsedArguments::Action::capture) {
      // Must come before checkCombination, which looks at the poster's moment that this sets.
      readRange(result, result.options);
      checkCombination(result.options);
    }
  } catch (const Refusal& refusal) {
    result.action = ParsedArguments::Action::fail;
    result.error = refusal.what();
  }
  return result;
}

// Nothing is parsed here, so no handler runs and the result stays untouched; it only gives
// describe something to refer to. Sharing describe keeps the names in step with what is accepted.
std::vector<std::string> optionNames() {
  CommandLine line;
  ParsedArguments unused;
  describe(line, unused);
  return line.names();
}

// The outputs' part follows the table by itself, but the limits and defaults in the rest are plain
// text: a change to maxScale, or to the ranges of --size and --speed, has to be repeated by hand
// here or in describe's hints.
std::string usage() {
  return R"(usage: vemu-capture [OPTION]...
Runs the intro on the virtual host, deterministically and faster than real time, and records it.
With no output it just plays the intro to its end.

Outputs, any number in one run (one FILE may be -, standard output):
)" + outputsUsage() +
         R"(
How:
  --from T, --to T      record only from T, to T: seconds, m:ss.fff or a scene's name (its
                        start, as vemu lists them); times in the outputs count from T
  --time-of-day T       the time of day that seeds the random numbers: HH:MM:SS.cc, or now for
                        the local clock (default 12:00:00.00, so that captures repeat exactly)
  --poll-ns N           virtual nanoseconds one event poll takes (default 1000)
  --refresh-hz N        display refreshes a second (default 60; at most 100 with --gif)
  --scale N             repeat every pixel N times across and down in frames, stills, GIF and
                        raw (1 to 8, default 1; video 5 with --aspect)
  --aspect              4:3: 240 rows instead of 200 (times N); with --scale 5 every pixel an
                        exact block of 5 x 6, as vemu's screenshots
  --look L              how PNG frames, raw video, video, the poster and the flash report
                        show the picture (default sharp in frames and raw, crt in video, the
                        poster and the flash report; only sharp with --gif; crt needs --scale 3,
                        or --scale 3 --aspect, in frames):
)" + lookUsage(26) +
         R"(  --at T                the poster's moment: seconds, m:ss.fff or a scene's name (default:
                        the title word once it is drawn)
  --size WxH            the poster's size (default 1600x1200); the 4:3 picture is centred
  --speed X             the flash report's viewer plays X times as fast, 0.25 to 4 (default 1)
  --mask on|off         the crt look's aperture mask (default on in frames and raw, as in the
                        window; off in video, which players rescale, where it would moire)
  --lossless            with --video FILE.mkv: every pixel exactly as in the PNG frames
  -h, --help            this text
  --version             the version, the copyright and the licence

Frames, GIF and raw show the colours as the window does; stills, scene pages and the font sheet
are indexed PNGs whose pixel values are the colour numbers 0-15. A file or directory output is
written under a temporary name beside its destination, and all are renamed into place together
when the capture succeeds; devices, FIFOs and standard output (never a terminal) are written
directly, links are followed (./- is a file named -). An output directory must not exist yet or
be empty. Every option is given at most once, its value after it or after "=".

Raw frames are 320x200 (times --scale; 320x240 with --aspect) at --refresh-hz frames a second:
  vemu-capture --raw - | ffmpeg -f rawvideo -pixel_format rgb24 -video_size 320x200 \
      -framerate 60 -i - -c:v libx264 -pix_fmt yuv420p vemu.mp4
  vemu-capture --scale 3 --aspect --raw - | ffmpeg -f rawvideo -pixel_format rgb24 \
      -video_size 960x720 -framerate 60 -i - -c:v libx264 -pix_fmt yuv420p vemu.mp4

Exit status: 0 when the capture is complete, 1 when the intro or an output failed, 2 for bad
arguments, a part of the run with no refresh in it or an output that cannot be written (nothing
is written then), 128+N after signal N (130 for Ctrl+C).
)";
}

}  // namespace vemu::capture
