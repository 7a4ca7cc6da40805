// vemu-capture's command line and its time of day, from arbitrary arguments. Options are
// mostly the known names with values of the kinds they take, so that the parser goes deep;
// any argument at all is common as well.
//
// What a parse must give: a failure with its reason, the help, or options inside the ranges
// that --help documents, with no output written twice, and standard output ("-") for at most
// one output that may take it. Accepted options written back as one canonical command line
// parse to the same options. The option names and the outputs come from the parser and its
// table of outputs, so that a new option is fuzzed as soon as it exists. A time of day is accepted
// exactly when it is HH:MM:SS or HH:MM:SS.cc within a day, and it is read back as written.
//
// Input: operations, each an operation byte followed by its fields: an argument to add (raw,
// an option name alone, with its value after it or after "="), or a time of day to check.
#include <array>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "app/capture_options/capture_options.h"
#include "fuzz/fuzz_input.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/outputs.h"
#include "platform/video/video_encoder.h"

namespace vemu::fuzz {
namespace {

using capture::CaptureOptions;
using capture::ParsedArguments;

[[noreturn]] void fail(const char* what) {
  fuzz::fail("capture options", what);
}

// The ranges --help gives.
constexpr int maxScale = 8;
constexpr int maxRefreshHz = 1000;
constexpr std::int64_t maxPollNanoseconds = 1'000'000'000;

// Every name the command line takes, and a few it does not.
const std::vector<std::string>& names() {
  static const std::vector<std::string> all = [] {
    std::vector<std::string> known = capture::optionNames();
    for (const char* other : {"-", "--", "--gi", "-x"}) known.emplace_back(other);
    return known;
  }();
  return all;
}

std::string name(Input& in) {
  return names()[in.byte() % names().size()];
}

std::string twoDigits(int v) {
  char text[16];
  std::snprintf(text, sizeof text, "%02d", v);
  return text;
}

std::string clockText(int hours, int minutes, int seconds, std::optional<int> hundredths) {
  std::string text = twoDigits(hours) + ":" + twoDigits(minutes) + ":" + twoDigits(seconds);
  if (hundredths) text += "." + twoDigits(*hundredths);
  return text;
}

bool isTimeOfDay(const TimeOfDay& t) {
  return t.hours >= 0 && t.hours <= 23 && t.minutes >= 0 && t.minutes <= 59 && t.seconds >= 0 &&
         t.seconds <= 59 && t.hundredths >= 0 && t.hundredths <= 99;
}

// Values that some option takes: paths of each kind of video, looks, the mask, moments.
constexpr std::array<const char*, 12> words = {
    "a.mp4", "a.webm", "a.mkv", "a.gif",    "crt",           "sharp",
    "on",    "off",    "46.5",  "0:46.500", "rotating-cube", "opening-titles"};

std::string value(Input& in) {
  switch (in.byte() % 8) {
    case 0:
      return in.text();
    case 1:
      return std::to_string(static_cast<std::int8_t>(in.byte()));  // around the small ranges
    case 2:
      return std::to_string(in.integer());
    case 3: {
      const std::uint64_t high = in.word();
      return std::to_string(static_cast<std::int64_t>(high << 32 | in.word()));
    }
    case 4: {
      const int h = in.byte() % 128, m = in.byte() % 128, s = in.byte() % 128;
      return clockText(h, m, s, in.byte() % 2 ? std::optional<int>(in.byte() % 128) : std::nullopt);
    }
    case 5:
      return "now";
    case 6:
      return words[in.byte() % words.size()];
    default:
      return name(in);
  }
}

// The options as one argument each, in "--name=value" form; the time of day as it was read.
std::vector<std::string> canonical(const ParsedArguments& parsed) {
  const CaptureOptions& o = parsed.options;
  std::vector<std::string> args;
  for (const capture::Output& output : capture::outputs()) {
    if (!(o.*output.path).empty())
      args.push_back(std::string(output.option) + "=" + o.*output.path);
  }
  const TimeOfDay& t = o.host.timeOfDay;
  args.push_back("--time-of-day=" + clockText(t.hours, t.minutes, t.seconds, t.hundredths));
  if (!parsed.from.empty()) args.push_back("--from=" + parsed.from);
  if (!parsed.to.empty()) args.push_back("--to=" + parsed.to);
  args.push_back("--refresh-hz=" + std::to_string(o.host.refreshHz));
  args.push_back("--poll-ns=" + std::to_string(o.host.pollNanoseconds));
  if (o.scaleOrAspectGiven) args.push_back("--scale=" + std::to_string(o.scale));
  if (o.aspect) args.push_back("--aspect");
  if (o.lookGiven) args.push_back("--look=" + std::string(lookName(o.look)));
  if (o.mask)
    args.push_back(std::string("--mask=") + (*o.mask == CrtMask::aperture ? "on" : "off"));
  if (o.lossless) args.push_back("--lossless");
  return args;
}

bool sameOptions(const CaptureOptions& a, const CaptureOptions& b) {
  for (const capture::Output& output : capture::outputs()) {
    if (a.*output.path != b.*output.path) return false;
  }
  const TimeOfDay& s = a.host.timeOfDay;
  const TimeOfDay& t = b.host.timeOfDay;
  return s.hours == t.hours && s.minutes == t.minutes && s.seconds == t.seconds &&
         s.hundredths == t.hundredths && a.from == b.from && a.to == b.to && a.scale == b.scale &&
         a.aspect == b.aspect && a.scaleOrAspectGiven == b.scaleOrAspectGiven && a.look == b.look &&
         a.lookGiven == b.lookGiven && a.mask == b.mask && a.lossless == b.lossless &&
         a.host.refreshHz == b.host.refreshHz && a.host.pollNanoseconds == b.host.pollNanoseconds;
}

void checkAccepted(const ParsedArguments& parsed) {
  const CaptureOptions& o = parsed.options;
  if (o.scale < 1 || o.scale > maxScale) fail("scale out of range");
  if (o.host.refreshHz < 1 || o.host.refreshHz > maxRefreshHz) fail("refresh rate out of range");
  if (o.host.pollNanoseconds < 1 || o.host.pollNanoseconds > maxPollNanoseconds) {
    fail("poll time out of range");
  }
  if (!isTimeOfDay(o.host.timeOfDay)) fail("time of day out of range");
  if (o.to <= o.from) fail("a range that ends before it starts");
  if (!o.gif.empty() && o.host.refreshHz > capture::GifRecorder::maxRefreshHz) {
    fail("a GIF at a refresh rate it cannot time");
  }
  if (!o.gif.empty() && o.look != Look::sharp) fail("a GIF in a look of many colours");
  if (o.lossless != (video::videoKindFor(o.video) == video::VideoKind::mkv)) {
    fail("--lossless without a .mkv video, or a .mkv video without it");
  }
  if (!o.video.empty() && !video::videoKindFor(o.video)) fail("a video of no known kind");
  // "-" is standard output: for one output at most, and only for one written as it goes.
  int standardOutputs = 0;
  for (const capture::Output& output : capture::outputs()) {
    const bool toStandardOutput = o.*output.path == "-";
    if (toStandardOutput && output.destination != capture::Destination::stream) {
      fail("standard output for an output that cannot take it");
    }
    standardOutputs += toStandardOutput;
  }
  if (standardOutputs > 1) fail("two outputs to standard output");
  const auto table = capture::outputs();
  for (std::size_t i = 0; i < table.size(); ++i) {
    for (std::size_t j = i + 1; j < table.size(); ++j) {
      const std::string& path = o.*table[i].path;
      if (!path.empty() && path != "-" && path == o.*table[j].path) fail("two outputs to one path");
    }
  }
  const ParsedArguments again = capture::parseArguments(canonical(parsed));
  if (again.action != ParsedArguments::Action::capture) fail("canonical options refused");
  if (!sameOptions(o, again.options)) fail("canonical options read differently");
}

void checkArguments(const std::vector<std::string>& args) {
  const ParsedArguments parsed = capture::parseArguments(args);
  switch (parsed.action) {
    case ParsedArguments::Action::fail:
      if (parsed.error.empty()) fail("a refusal without a reason");
      break;
    case ParsedArguments::Action::help:
    case ParsedArguments::Action::version:
      break;
    case ParsedArguments::Action::capture:
      checkAccepted(parsed);
  }
}

// Accepted text is the time written back, the hundredths optional.
void checkTimeText(const std::string& text) {
  TimeOfDay t;
  if (!capture::parseTimeOfDay(text, t)) return;
  if (!isTimeOfDay(t)) fail("accepted a time of day out of range");
  const std::string written = clockText(t.hours, t.minutes, t.seconds, t.hundredths);
  if (text != written && text + ".00" != written) fail("a time of day read as another");
}

// A written time is accepted exactly when it lies within a day.
void checkWrittenTime(Input& in) {
  const TimeOfDay t{in.byte() % 128, in.byte() % 128, in.byte() % 128, in.byte() % 128};
  const bool withHundredths = in.byte() % 2;
  const std::string text =
      clockText(t.hours, t.minutes, t.seconds,
                withHundredths ? std::optional<int>(t.hundredths) : std::nullopt);
  TimeOfDay read;
  const bool valid =
      isTimeOfDay({t.hours, t.minutes, t.seconds, withHundredths ? t.hundredths : 0});
  if (capture::parseTimeOfDay(text, read) != valid) fail("a time of day judged wrongly");
  if (!valid) return;
  if (read.hours != t.hours || read.minutes != t.minutes || read.seconds != t.seconds ||
      read.hundredths != (withHundredths ? t.hundredths : 0)) {
    fail("a written time of day read as another");
  }
}

void run(Input& in) {
  std::vector<std::string> args;
  while (!in.empty()) {
    switch (in.byte() % 6) {
      case 0:
        args.push_back(in.text());
        break;
      case 1:
        args.push_back(name(in));
        break;
      case 2:
        args.push_back(name(in));
        args.push_back(value(in));
        break;
      case 3:
        args.push_back(name(in) + "=" + value(in));
        break;
      case 4:
        checkTimeText(in.text());
        break;
      default:
        checkWrittenTime(in);
    }
  }
  checkArguments(args);
}

}  // namespace
}  // namespace vemu::fuzz

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  vemu::fuzz::Input in(data, size);
  vemu::fuzz::run(in);
  return 0;
}
