// vemu-capture's command line: the times of day, the options and their values, what it
// refuses, and the table of outputs against its usage and manual page.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "app/capture_options/capture_options.h"
#include "platform/capture/outputs.h"

namespace vemu::capture {
namespace {

// Feeds literal argument lists to the capture tool's parser and compares the action, the options
// and the error text it returns with tables of cases. A refusal is part of parseArguments' result,
// so a test checks the action before it trusts the options; expectRefused is the shared check for
// the failing cases. The outputs table, the usage text, the option names and the manual page's
// source are then compared with one another, with manualSection and roffName turning the roff
// source into something searchable. The tests share no state and may run in any order.
TEST(OptionsTest, ReadsTimesOfDay) {
  struct {
    const char* text;
    bool valid;
    // Left empty in the refused rows, where it is not compared.
    TimeOfDay time;
  } cases[] = {
      {"12:00:00.00", true, {12, 0, 0, 0}},
      {"23:59:59.99", true, {23, 59, 59, 99}},
      {"00:00:00", true, {0, 0, 0, 0}},
      {"07:05:09.30", true, {7, 5, 9, 30}},
      {"24:00:00.00", false, {}},
      {"12:60:00.00", false, {}},
      {"12:00:60.00", false, {}},
      {"12:00:00.0", false, {}},
      {"12:00", false, {}},
      {"1:00:00.00", false, {}},
      {"12-00-00.00", false, {}},
      {"12:00:00.-1", false, {}},
      {"12:00:00.-0", false, {}},
      {"-0:00:00", false, {}},
      {"12:-0:00.00", false, {}},
      {"", false, {}},
      {"now", false, {}},
  };
  for (const auto& c : cases) {
    // No accepted row expects 1, 2, 3 or 4 in these places, so a field the parser forgets to write
    // is caught. "00:00:00" must therefore turn the 4 into 0 hundredths, although it names none.
    TimeOfDay t{1, 2, 3, 4};
    EXPECT_EQ(parseTimeOfDay(c.text, t), c.valid) << c.text;
    // What a refused text leaves in t is not part of the contract tested here.
    if (!c.valid) continue;
    EXPECT_EQ(t.hours, c.time.hours) << c.text;
    EXPECT_EQ(t.minutes, c.time.minutes) << c.text;
    EXPECT_EQ(t.seconds, c.time.seconds) << c.text;
    EXPECT_EQ(t.hundredths, c.time.hundredths) << c.text;
  }
}

TEST(OptionsTest, TakesOptionsWithTheirValuesInEitherForm) {
  // The order matters: "--aspect" stands right before "--raw" to show that a switch takes nothing
  // from the next argument, and "-" follows "--raw" to show that a lone dash is a value.
  const auto parsed =
      parseArguments({"--gif", "a.gif", "--stills=s", "--scale", "3", "--aspect", "--raw", "-",
                      "--refresh-hz=50", "--poll-ns", "250", "--time-of-day", "08:15:30.25"});
  // Stops the test here, since the options mean nothing after a refusal.
  ASSERT_EQ(parsed.action, ParsedArguments::Action::capture) << parsed.error;
  const CaptureOptions& o = parsed.options;
  EXPECT_EQ(o.gif, "a.gif");
  EXPECT_EQ(o.stills, "s");
  EXPECT_EQ(o.raw, "-");
  EXPECT_EQ(o.scale, 3);
  EXPECT_TRUE(o.aspect);
  EXPECT_EQ(o.host.refreshHz, 50);
  EXPECT_EQ(o.host.pollNanoseconds, 250);
  EXPECT_EQ(o.host.timeOfDay.hours, 8);
  // The digits after the point are hundredths: ".25" gives 25.
  EXPECT_EQ(o.host.timeOfDay.hundredths, 25);
  EXPECT_FALSE(o.localTimeOfDay);

  // An empty command line is accepted as a capture without outputs; anyOutput() is what tells the
  // caller so.
  const auto defaults = parseArguments({});
  EXPECT_EQ(defaults.action, ParsedArguments::Action::capture);
  EXPECT_FALSE(defaults.options.anyOutput());
  EXPECT_EQ(defaults.options.host.timeOfDay.hours, 12);
  EXPECT_EQ(defaults.options.host.pollNanoseconds, 1000);
  EXPECT_EQ(defaults.options.host.refreshHz, 60);
  // "now" sets a flag of its own, which a typed time leaves false.
  EXPECT_TRUE(parseArguments({"--time-of-day", "now"}).options.localTimeOfDay);
  // Help wins over the options given before it.
  EXPECT_EQ(parseArguments({"--stills", "x", "--help"}).action, ParsedArguments::Action::help);
}

// The manual page's source, the text after `from` up to `to`.
std::string manualSection(const std::string& from, const std::string& to) {
  // A file that cannot be opened reads as an empty page, so the result is empty too, the same as
  // for a missing heading.
  std::ifstream in(VEMU_CAPTURE_MANUAL);
  // The parentheses around the first iterator keep this from being parsed as a function
  // declaration.
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = page.find(from);
  if (start == std::string::npos) return {};
  // The heading `from` is included and `to` is not. The search for `to` begins at the section, so
  // an earlier mention does not count; when there is none, substr stops at the end of the page.
  return page.substr(start, page.find(to, start) - start);
}

// How a manual page writes an option's name: every "-" escaped.
std::string roffName(const std::string& name) {
  std::string escaped;
  // "--gif" becomes "\-\-gif". Both branches build a std::string because the conditional needs one
  // type.
  for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

// Each output of the table is taken by the parser into its own field, and the usage and the
// manual page list it with its value, in the table's order, and nothing else as an output.
TEST(OutputsTest, TheParserTheUsageAndTheManualPageHaveEveryOutputOfTheTable) {
  const std::string text = usage();
  // Only the part before the "How:" heading is kept, since the count further down would otherwise
  // take in the other options as well.
  const std::string outputsText = text.substr(0, text.find("\nHow:"));
  const std::string manual = manualSection(".SS Outputs", ".SS How");
  // Without the section every later search would fail, so the test stops and prints the path it
  // tried.
  ASSERT_FALSE(manual.empty()) << VEMU_CAPTURE_MANUAL;
  // One past the place where the previous output was found; 0 before the first.
  std::size_t inUsage = 0, inManual = 0;
  for (const Output& output : outputs()) {
    // "out.mp4" has to be accepted by every output that is not a directory, whatever it writes.
    const std::string value = output.destination == Destination::directory ? "out" : "out.mp4";
    // Each output is parsed alone, so a value in another output's field can only come from a wrong
    // entry in the table or the parser.
    const auto parsed = parseArguments({output.option, value});
    ASSERT_EQ(parsed.action, ParsedArguments::Action::capture) << output.option << parsed.error;
    // The table holds a pointer to the member of CaptureOptions that the option fills.
    EXPECT_EQ(parsed.options.*output.path, value) << output.option;
    EXPECT_TRUE(parsed.options.anyOutput()) << output.option;
    for (const Output& other : outputs()) {
      // Compared by address, which needs outputs() to give the same objects on both calls; with
      // copies an output would be checked against itself and fail.
      if (&other != &output) {
        EXPECT_EQ(parsed.options.*other.path, "") << output.option;
      }
    }
    // The line break and two spaces tie the match to the start of a usage line, and the closing
    // space keeps a value from matching the beginning of a longer one.
    const std::size_t usageAt =
        outputsText.find("\n  " + std::string(output.option) + " " + output.value + " ");
    EXPECT_NE(usageAt, std::string::npos) << output.option << " is not in the usage";
    // A missing option gives npos, and npos + 1 wraps to 0. So it fails this check too, and
    // inUsage falls back to 0, which keeps the next output from being blamed for the wrong order.
    EXPECT_GT(usageAt + 1, inUsage) << output.option << " is out of the table's order";
    inUsage = usageAt + 1;
    // Looks for the macro line of the manual: .BI, the escaped name, then the value in quotes with
    // a space before it.
    const std::size_t manualAt =
        manual.find(".BI " + roffName(output.option) + " \" " + output.value + "\"\n");
    EXPECT_NE(manualAt, std::string::npos) << output.option << " is not in the manual page";
    EXPECT_GT(manualAt + 1, inManual) << output.option << " is out of the table's order";
    inManual = manualAt + 1;
  }
  // The search moves on by one character, not by the length of the match, so two matches that
  // share a line break are both counted.
  const auto count = [](const std::string& in, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = in.find(line); at != std::string::npos; at = in.find(line, at + 1)) ++n;
    return n;
  };
  // The loop has shown that every output of the table is listed; equal counts now show that
  // nothing else is.
  EXPECT_EQ(count(outputsText, "\n  --"), outputs().size()) << "an output not in the table";
  EXPECT_EQ(count(manual, "\n.TP\n"), outputs().size()) << "an output not in the table";
}

// Every option the parser takes is in the usage and in the manual page, and the fuzz target,
// which takes its names from optionNames(), knows every output among them.
TEST(OutputsTest, TheUsageAndTheManualPageHaveEveryOption) {
  const std::string text = usage();
  const std::string manual = manualSection(".SH OPTIONS", ".SH EXIT STATUS");
  const std::vector<std::string> names = optionNames();
  for (const std::string& name : names) {
    // The three places a name can have in the usage: followed by a space after the indent, before
    // a comma, or after one. In a line with "-h, --help" the short name matches the second and the
    // long one the third.
    EXPECT_TRUE(text.find("  " + name + " ") != std::string::npos ||
                text.find(" " + name + ",") != std::string::npos ||
                text.find(", " + name) != std::string::npos)
        << name << " is not in the usage";
    EXPECT_NE(manual.find(roffName(name)), std::string::npos) << name << " is not in the manual";
  }
  for (const Output& output : outputs()) {
    EXPECT_NE(std::find(names.begin(), names.end(), output.option), names.end()) << output.option;
  }
}

// Video is what the window shows, 4:3 at 1600 x 1200, unless --scale or --aspect says otherwise.
TEST(OptionsTest, VideoIsAsTheWindowUnlessTheSizeIsGiven) {
  const struct {
    std::vector<std::string> args;
    // What videoScale(), videoAspect() and videoLook() must give. Either size option switches off
    // both defaults: "--scale 2" alone gives no aspect correction, and "--aspect" alone gives
    // scale 1, not 5. "--look" leaves the size at 5 with the correction.
    int scale;
    bool aspect;
    Look look;
  } cases[] = {{{"--video", "a.mp4"}, 5, true, Look::crt},
               {{"--video", "a.webm", "--scale", "2"}, 2, false, Look::crt},
               {{"--video", "a.mkv", "--lossless", "--aspect"}, 1, true, Look::crt},
               {{"--video", "a.MP4", "--scale", "3", "--aspect"}, 3, true, Look::crt},
               {{"--video", "a.mp4", "--look", "sharp"}, 5, true, Look::sharp},
               {{"--video", "a.mp4", "--look", "crt", "--scale", "4"}, 4, false, Look::crt}};
  for (const auto& c : cases) {
    const auto parsed = parseArguments(c.args);
    ASSERT_EQ(parsed.action, ParsedArguments::Action::capture) << parsed.error;
    EXPECT_TRUE(parsed.options.anyOutput());
    EXPECT_EQ(parsed.options.videoScale(), c.scale) << c.args[1];
    EXPECT_EQ(parsed.options.videoAspect(), c.aspect) << c.args[1];
    EXPECT_EQ(parsed.options.videoLook(), c.look) << c.args.back();
  }
}

// The crt look's mask: in frames as in the window, out of video, unless --mask says.
TEST(OptionsTest, TheMaskIsInFramesAndOutOfVideoUnlessAsked) {
  const struct {
    std::vector<std::string> args;
    // Both are checked in every row, even when the command line asks for only one kind of output.
    // "--mask" sets the two alike; without it they differ.
    CrtMask frames, video;
  } cases[] = {{{"--video", "a.mp4", "--raw", "a.rgb"}, CrtMask::aperture, CrtMask::none},
               {{"--video", "a.mp4", "--mask", "on"}, CrtMask::aperture, CrtMask::aperture},
               {{"--raw", "a.rgb", "--mask=off"}, CrtMask::none, CrtMask::none}};
  for (const auto& c : cases) {
    const auto parsed = parseArguments(c.args);
    ASSERT_EQ(parsed.action, ParsedArguments::Action::capture) << parsed.error;
    EXPECT_EQ(parsed.options.frameMask(), c.frames) << c.args.back();
    EXPECT_EQ(parsed.options.videoMask(), c.video) << c.args.back();
  }
  // "yes" is refused, not taken for "on".
  EXPECT_EQ(parseArguments({"--video", "a.mp4", "--mask", "yes"}).action,
            ParsedArguments::Action::fail);
}

// `args` are refused with an error that says `says`.
void expectRefused(const std::vector<std::string>& args, const char* says) {
  // The arguments must not be empty, because the messages below name the first one.
  const auto parsed = parseArguments(args);
  EXPECT_EQ(parsed.action, ParsedArguments::Action::fail) << args.front();
  // A part of the error is enough, so a row can quote the whole sentence or only the option it
  // must name.
  EXPECT_NE(parsed.error.find(says), std::string::npos) << args.front() << ": " << parsed.error;
}

TEST(OptionsTest, RefusesWhatItCannotDo) {
  // Several rows pass one check and fail a later one. 101 is within the range of --refresh-hz but
  // above what --gif takes. "./out" and "out", or "d" and "d/", are the same path once normalised.
  // --help does not excuse an unknown option after it. A scene's name is turned into its start
  // time before --to is compared with --from.
  struct {
    std::vector<std::string> args;
    const char* says;
  } cases[] = {
      {{"--what"}, "unknown option --what"},
      {{"--what=x"}, "unknown option --what"},
      {{"gif"}, "unexpected argument 'gif'"},
      {{"-"}, "unexpected argument '-'"},
      {{"--scale", "0"}, "--scale needs a whole number from 1 to 8, not '0'"},
      {{"--scale", "2x"}, "--scale"},
      {{"--scale", "0x2"}, "--scale"},
      {{"--scale=9"}, "--scale"},
      {{"--refresh-hz", "1001"}, "--refresh-hz"},
      {{"--refresh-hz", "101", "--gif", "a.gif"}, "at most 100"},
      {{"--poll-ns", "0"}, "--poll-ns"},
      {{"--time-of-day", "25:00:00.00"}, "--time-of-day"},
      {{"--gif", "out", "--stills", "out"}, "two outputs"},
      {{"--gif", "./out", "--raw", "out"}, "two outputs"},
      {{"--stills", "d", "--scene-pages", "d/"}, "two outputs"},
      {{"--help", "--what"}, "unknown option --what"},
      {{"--from", "nowhere"}, "--from needs seconds, m:ss.fff or a scene's name, not 'nowhere'"},
      {{"--to", "-3"}, "--to needs"},
      {{"--from", "0:50", "--to", "greetings"}, "--to must come after --from"},
  };
  for (const auto& c : cases) {
    expectRefused(c.args, c.says);
  }
  // The highest rate accepted, next to the 1001 refused above.
  EXPECT_EQ(parseArguments({"--refresh-hz", "1000", "--raw", "-"}).action,
            ParsedArguments::Action::capture);
  // A part of the run: from seconds or minutes and seconds to a scene's start.
  const auto part = parseArguments({"--from", "0:46.5", "--to=rotating-cube"});
  ASSERT_EQ(part.action, ParsedArguments::Action::capture) << part.error;
  // Times are kept in nanoseconds: 0:46.5 is 46.5 seconds.
  EXPECT_EQ(part.options.from, 46'500'000'000);
  // The start of the named scene, about 51.98 seconds; this number has to follow if the scene's
  // start moves.
  EXPECT_EQ(part.options.to, 51'980'648'000);
}

// One rule for every option: a value after the name or after "=", never empty and never the
// next option; a switch takes no value; nothing twice.
TEST(OptionsTest, FollowsTheRuleOfEveryCommandLine) {
  // An empty value after "=" is final: in "--gif= x.gif" the next argument does not fill it. A
  // repeated option is refused even when both values are equal, and "-h" and "--help" count as one
  // option, named by its long form in the error.
  struct {
    std::vector<std::string> args;
    const char* says;  // nullptr: accepted
  } cases[] = {
      {{"--gif"}, "--gif needs a path, or - for standard output"},
      {{"--gif="}, "--gif needs a path"},
      {{"--gif=", "x.gif"}, "--gif needs a path"},
      {{"--scale=", "2"}, "--scale needs a whole number from 1 to 8"},
      {{"--time-of-day="}, "--time-of-day needs HH:MM:SS.cc"},
      {{"--gif", ""}, "--gif needs a path"},
      {{"--gif", "--raw"}, "--gif needs a path, or - for standard output, not the option --raw"},
      {{"--stills", "--scale=2"}, "not the option --scale"},
      {{"--aspect=no"}, "--aspect takes no value"},
      {{"--aspect=true"}, "--aspect takes no value"},
      {{"--aspect="}, "--aspect takes no value"},
      {{"--help=x"}, "--help takes no value"},
      {{"-h=1"}, "--help takes no value"},
      {{"--stills", "a", "--stills", "b"}, "--stills is given twice"},
      {{"--time-of-day", "now", "--time-of-day", "now"}, "--time-of-day is given twice"},
      {{"--scale", "2", "--scale=3"}, "--scale is given twice"},
      {{"--aspect", "--aspect"}, "--aspect is given twice"},
      {{"-h", "--help"}, "--help is given twice"},
      {{"--version=x"}, "--version takes no value"},
      {{"--version", "--version"}, "--version is given twice"},
      {{"--gif=a.gif", "--scale=2", "--aspect", "--help"}, nullptr},
      {{"--stills=--", "--gif", "-x"}, nullptr},  // after "=" any text is a value
  };
  for (const auto& c : cases) {
    if (c.says) {
      expectRefused(c.args, c.says);
      continue;
    }
    const auto parsed = parseArguments(c.args);
    // Not compared with capture, because one of the accepted rows asks for help.
    EXPECT_NE(parsed.action, ParsedArguments::Action::fail) << c.args.front() << parsed.error;
  }
  EXPECT_EQ(parseArguments({"--version"}).action, ParsedArguments::Action::version);
}

// "-" is standard output for one output that is a single file; a directory cannot be it, and a
// file named "-" is ./-.
TEST(OptionsTest, TakesStandardOutputForOneFileOutput) {
  // Only the bare "-" means standard output. "./-" and "-/" are both the file named "-", so
  // together they are refused as one path used twice. With "--stills - --raw -" the directory is
  // reported, not the clash over standard output.
  struct {
    std::vector<std::string> args;
    const char* says;  // nullptr: accepted
  } cases[] = {
      {{"--gif", "-"}, nullptr},
      {{"--raw=-"}, nullptr},
      {{"--font-sheet", "-", "--gif", "./-"}, nullptr},
      {{"--raw", "-", "--stills", "./-"}, nullptr},
      {{"--stills", "-", "--raw", "-"}, "--stills writes a directory"},
      {{"--png-frames=-"}, "--png-frames writes a directory"},
      {{"--scene-pages", "-"}, "--scene-pages writes a directory"},
      {{"--gif", "-", "--raw", "-"}, "--gif and --raw cannot both be written to standard output"},
      {{"--raw", "-", "--font-sheet=-"}, "cannot both be written to standard output"},
      {{"--gif", "./-", "--raw", "-", "--font-sheet", "-"}, "standard output"},
      {{"--gif", "./-", "--font-sheet", "-/"}, "two outputs"},
  };
  for (const auto& c : cases) {
    if (c.says) {
      expectRefused(c.args, c.says);
      continue;
    }
    const auto parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, ParsedArguments::Action::capture) << c.args.front() << parsed.error;
  }
  // The parser keeps the dash as typed, so whoever opens the output has to recognise it.
  EXPECT_EQ(parseArguments({"--gif", "-"}).options.gif, "-");
}

}  // namespace
}  // namespace vemu::capture
