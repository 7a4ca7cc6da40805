// The parts of vemu-capture on their own: picture geometry, changed rectangles, the GIF's
// frames and delays read back with giflib's decoder, the command line, JSON and staged paths.
#include <fcntl.h>
#include <gif_lib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "app/capture_options/capture_options.h"
#include "platform/capture/capture.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/json.h"
#include "platform/capture/outputs.h"
#include "platform/capture/staged_path.h"
#include "platform/picture/picture.h"
#include "platform/png/output_error.h"
#include "support/scratch.h"

namespace vemu::capture {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// --- geometry ---------------------------------------------------------------------------------

struct GeometryCase {
  int scale;
  bool aspect;
  int width, height;
  std::array<int, 5> rowsPerFive;  // output rows showing each of five consecutive picture rows
};

class GeometryTest : public testing::TestWithParam<GeometryCase> {};

TEST_P(GeometryTest, RepeatsRowsInTheFiveToSixPattern) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const Geometry g(scale, aspect);
  EXPECT_EQ(g.width(), width);
  ASSERT_EQ(g.height(), height);
  std::vector<int> shown(Picture::height, 0);
  for (int y = 0; y < g.height(); ++y) {
    ++shown[static_cast<std::size_t>(g.sourceRow(y))];
    if (y) {
      EXPECT_LE(g.sourceRow(y - 1), g.sourceRow(y)) << "row " << y;
    }
  }
  for (int row = 0; row < Picture::height; ++row) {
    EXPECT_EQ(shown[static_cast<std::size_t>(row)], rowsPerFive[static_cast<std::size_t>(row % 5)])
        << "picture row " << row;
  }
}

TEST_P(GeometryTest, OutputRectShowsExactlyThePictureRect) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const Geometry g(scale, aspect);
  for (const Rect r : {Rect{0, 0, 320, 200}, Rect{5, 2, 1, 1}, Rect{17, 7, 30, 5},
                       Rect{319, 199, 1, 1}, Rect{0, 198, 320, 2}}) {
    const Rect out = g.outputRect(r);
    EXPECT_EQ(out.x, r.x * scale);
    EXPECT_EQ(out.width, r.width * scale);
    for (int y = 0; y < g.height(); ++y) {
      const bool inside = y >= out.y && y < out.y + out.height;
      const bool shows = g.sourceRow(y) >= r.y && g.sourceRow(y) < r.y + r.height;
      EXPECT_EQ(inside, shows) << "output row " << y << " of rect at " << r.x << "," << r.y;
    }
  }
}

TEST_P(GeometryTest, ExpandsAnyPartOfARow) {
  const auto [scale, aspect, width, height, rowsPerFive] = GetParam();
  const Geometry g(scale, aspect);
  Picture p;
  for (std::size_t i = 0; i < p.pixels.size(); ++i) p.pixels[i] = static_cast<std::uint8_t>(i % 13);
  std::vector<std::uint8_t> out(static_cast<std::size_t>(g.width()));
  for (const auto [y, x, count] : {std::array{0, 0, width}, std::array{height - 1, 1, 5},
                                   std::array{height / 2, scale + 1, width - scale - 2}}) {
    g.expandRow(p, y, x, count, out.data());
    for (int i = 0; i < count; ++i) {
      ASSERT_EQ(out[static_cast<std::size_t>(i)], p.row(g.sourceRow(y))[(x + i) / scale])
          << "row " << y << " column " << x + i;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Sizes, GeometryTest,
                         testing::Values(GeometryCase{1, false, 320, 200, {1, 1, 1, 1, 1}},
                                         GeometryCase{1, true, 320, 240, {1, 1, 2, 1, 1}},
                                         GeometryCase{3, false, 960, 600, {3, 3, 3, 3, 3}},
                                         GeometryCase{2, true, 640, 480, {2, 3, 2, 3, 2}},
                                         // Exact blocks of 5 x 6, as screenshots are.
                                         GeometryCase{5, true, 1600, 1200, {6, 6, 6, 6, 6}}));

// --- pictures ---------------------------------------------------------------------------------

TEST(PictureTest, ChangedRectHoldsEveryDifferenceAndNoMore) {
  struct Case {
    std::vector<std::array<int, 2>> changed;
    Rect expected;
  } cases[] = {
      {{}, Rect{}},
      {{{0, 0}}, Rect{0, 0, 1, 1}},
      {{{319, 199}}, Rect{319, 199, 1, 1}},
      {{{10, 20}, {3, 25}, {40, 22}}, Rect{3, 20, 38, 6}},
      {{{0, 199}, {319, 0}}, Rect{0, 0, 320, 200}},
  };
  for (const Case& c : cases) {
    Picture before, after;
    for (const auto [x, y] : c.changed) after.pixels[static_cast<std::size_t>(y * 320 + x)] = 9;
    EXPECT_EQ(changedRect(before, after), c.expected) << c.changed.size() << " changes";
  }
}

TEST(PictureTest, ColourZeroShowsAsSetAndTheTextScreenIsBlackWithABlinkingCursor) {
  Display::Frame frame;
  frame.mode = Display::Mode::graphics;
  frame.colorZeroShows = 1;
  frame.pixels[5] = 14;
  Picture p;
  showFrame(frame, 0, p);
  EXPECT_EQ(p.pixels[0], 1);
  EXPECT_EQ(p.pixels[5], 14);

  frame.mode = Display::Mode::text;
  struct {
    std::int64_t time;
    bool cursor;
  } moments[] = {{0, true},
                 {249'999'999, true},
                 {250'000'000, false},
                 {500'000'000, true},
                 {1'300'000'000, false}};
  for (const auto& m : moments) {
    showFrame(frame, m.time, p);
    int lit = 0;
    for (int y = 0; y < Picture::height; ++y) {
      for (int x = 0; x < Picture::width; ++x) {
        const std::uint8_t c = p.row(y)[x];
        if (!c) continue;
        ++lit;
        EXPECT_EQ(c, 7);
        EXPECT_TRUE(x < 4 && y >= 6 && y < 8) << "lit at " << x << "," << y;
      }
    }
    EXPECT_EQ(lit, m.cursor ? 8 : 0) << "at " << m.time << " ns";
  }
}

// --- the GIF, read back -----------------------------------------------------------------------

struct GifFrame {
  Rect area;
  int delay;
  int disposal;
};

std::vector<GifFrame> readGif(const std::string& path, int& width, int& height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  std::vector<GifFrame> frames;
  if (!gif) return frames;
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  width = gif->SWidth;
  height = gif->SHeight;
  EXPECT_EQ(gif->SColorMap ? gif->SColorMap->ColorCount : 0, 16);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb{};
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
    frames.push_back({Rect{d.Left, d.Top, d.Width, d.Height}, gcb.DelayTime, gcb.DisposalMode});
  }
  DGifCloseFile(gif, &error);
  return frames;
}

TEST(GifRecorderTest, MergesRepeatsStoresChangesAndCarriesTheRounding) {
  Scratch dir;
  const std::int64_t refresh = 1'000'000'000 / 60;
  Picture a, b, c;
  b.pixels[21 * 320 + 30] = 4;
  c = b;
  c.pixels[199 * 320 + 319] = 12;
  {
    GifRecorder gif(dir / "out.gif", Geometry(2, false));
    const Picture* shown[] = {&a, &a, &b, &b, &b, &c, &a};
    for (std::size_t k = 0; k < std::size(shown); ++k) {
      const bool changed = k == 0 || !(*shown[k] == *shown[k - 1]);
      gif.picture(*shown[k], static_cast<std::int64_t>(k) * refresh, changed);
    }
    // The last picture shows for under half a hundredth more: it never shows.
    gif.finish(6 * refresh + 4'000'000, {});
    commitAll({gif.output()});
  }
  int width = 0, height = 0;
  const auto frames = readGif(dir / "out.gif", width, height);
  EXPECT_EQ(width, 640);
  EXPECT_EQ(height, 400);
  ASSERT_EQ(frames.size(), 3u);
  // Pictures start at 0, 3 (3.33), 8 (8.33) and 10 hundredths, the end is at 10.4: 3 + 5 + 2,
  // and the last picture never shows.
  EXPECT_EQ(frames[0].area, (Rect{0, 0, 640, 400}));
  EXPECT_EQ(frames[0].delay, 3);
  EXPECT_EQ(frames[1].area, (Rect{60, 42, 2, 2}));
  EXPECT_EQ(frames[1].delay, 5);
  EXPECT_EQ(frames[2].area, (Rect{638, 398, 2, 2}));
  EXPECT_EQ(frames[2].delay, 2);
  for (const auto& f : frames) EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
}

TEST(GifRecorderTest, SplitsShowingsLongerThanTheDelayFieldHolds) {
  Scratch dir;
  {
    GifRecorder gif(dir / "long.gif", Geometry());
    Picture p;
    gif.picture(p, 0, true);
    gif.finish(1'000'000'000'000, {});  // 1000 s: 100000 hundredths
    commitAll({gif.output()});
  }
  int width = 0, height = 0;
  const auto frames = readGif(dir / "long.gif", width, height);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay + frames[1].delay, 100000);
  EXPECT_EQ(frames[0].delay, 65535);
}

// --- the command line -------------------------------------------------------------------------

TEST(OptionsTest, ReadsTimesOfDay) {
  struct {
    const char* text;
    bool valid;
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
    TimeOfDay t{1, 2, 3, 4};
    EXPECT_EQ(parseTimeOfDay(c.text, t), c.valid) << c.text;
    if (!c.valid) continue;
    EXPECT_EQ(t.hours, c.time.hours) << c.text;
    EXPECT_EQ(t.minutes, c.time.minutes) << c.text;
    EXPECT_EQ(t.seconds, c.time.seconds) << c.text;
    EXPECT_EQ(t.hundredths, c.time.hundredths) << c.text;
  }
}

TEST(OptionsTest, TakesOptionsWithTheirValuesInEitherForm) {
  const auto parsed =
      parseArguments({"--gif", "a.gif", "--stills=s", "--scale", "3", "--aspect", "--raw", "-",
                      "--refresh-hz=50", "--poll-ns", "250", "--time-of-day", "08:15:30.25"});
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
  EXPECT_EQ(o.host.timeOfDay.hundredths, 25);
  EXPECT_FALSE(o.localTimeOfDay);

  const auto defaults = parseArguments({});
  EXPECT_EQ(defaults.action, ParsedArguments::Action::capture);
  EXPECT_FALSE(defaults.options.anyOutput());
  EXPECT_EQ(defaults.options.host.timeOfDay.hours, 12);
  EXPECT_EQ(defaults.options.host.pollNanoseconds, 1000);
  EXPECT_EQ(defaults.options.host.refreshHz, 60);
  EXPECT_TRUE(parseArguments({"--time-of-day", "now"}).options.localTimeOfDay);
  EXPECT_EQ(parseArguments({"--stills", "x", "--help"}).action, ParsedArguments::Action::help);
}

// Video is what the window shows, 4:3 at 1600 x 1200, unless --scale or --aspect says otherwise.
// The manual page's source, the text after `from` up to `to`.
std::string manualSection(const std::string& from, const std::string& to) {
  std::ifstream in(VEMU_CAPTURE_MANUAL);
  const std::string page((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t start = page.find(from);
  if (start == std::string::npos) return {};
  return page.substr(start, page.find(to, start) - start);
}

// How a manual page writes an option's name: every "-" escaped.
std::string roffName(const std::string& name) {
  std::string escaped;
  for (const char c : name) escaped += c == '-' ? std::string("\\-") : std::string(1, c);
  return escaped;
}

// Each output of the table is taken by the parser into its own field, and the usage and the
// manual page list it with its value, in the table's order, and nothing else as an output.
TEST(OutputsTest, TheParserTheUsageAndTheManualPageHaveEveryOutputOfTheTable) {
  const std::string text = usage();
  const std::string outputsText = text.substr(0, text.find("\nHow:"));
  const std::string manual = manualSection(".SS Outputs", ".SS How");
  ASSERT_FALSE(manual.empty()) << VEMU_CAPTURE_MANUAL;
  std::size_t inUsage = 0, inManual = 0;
  for (const Output& output : outputs()) {
    const std::string value = output.destination == Destination::directory ? "out" : "out.mp4";
    const auto parsed = parseArguments({output.option, value});
    ASSERT_EQ(parsed.action, ParsedArguments::Action::capture) << output.option << parsed.error;
    EXPECT_EQ(parsed.options.*output.path, value) << output.option;
    EXPECT_TRUE(parsed.options.anyOutput()) << output.option;
    for (const Output& other : outputs()) {
      if (&other != &output) {
        EXPECT_EQ(parsed.options.*other.path, "") << output.option;
      }
    }
    const std::size_t usageAt =
        outputsText.find("\n  " + std::string(output.option) + " " + output.value + " ");
    EXPECT_NE(usageAt, std::string::npos) << output.option << " is not in the usage";
    EXPECT_GT(usageAt + 1, inUsage) << output.option << " is out of the table's order";
    inUsage = usageAt + 1;
    const std::size_t manualAt =
        manual.find(".BI " + roffName(output.option) + " \" " + output.value + "\"\n");
    EXPECT_NE(manualAt, std::string::npos) << output.option << " is not in the manual page";
    EXPECT_GT(manualAt + 1, inManual) << output.option << " is out of the table's order";
    inManual = manualAt + 1;
  }
  const auto count = [](const std::string& in, const std::string& line) {
    std::size_t n = 0;
    for (std::size_t at = in.find(line); at != std::string::npos; at = in.find(line, at + 1)) ++n;
    return n;
  };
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

TEST(OptionsTest, VideoIsAsTheWindowUnlessTheSizeIsGiven) {
  const struct {
    std::vector<std::string> args;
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
  EXPECT_EQ(parseArguments({"--video", "a.mp4", "--mask", "yes"}).action,
            ParsedArguments::Action::fail);
}

TEST(OptionsTest, RefusesWhatItCannotDo) {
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
    const auto parsed = parseArguments(c.args);
    EXPECT_EQ(parsed.action, ParsedArguments::Action::fail) << c.args.front();
    EXPECT_NE(parsed.error.find(c.says), std::string::npos)
        << c.args.front() << ": " << parsed.error;
  }
  EXPECT_EQ(parseArguments({"--refresh-hz", "1000", "--raw", "-"}).action,
            ParsedArguments::Action::capture);
  // A part of the run: from seconds or minutes and seconds to a scene's start.
  const auto part = parseArguments({"--from", "0:46.5", "--to=rotating-cube"});
  ASSERT_EQ(part.action, ParsedArguments::Action::capture) << part.error;
  EXPECT_EQ(part.options.from, 46'500'000'000);
  EXPECT_EQ(part.options.to, 51'980'648'000);
}

// One rule for every option: a value after the name or after "=", never empty and never the
// next option; a switch takes no value; nothing twice.
TEST(OptionsTest, FollowsTheRuleOfEveryCommandLine) {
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
    const auto parsed = parseArguments(c.args);
    if (!c.says) {
      EXPECT_NE(parsed.action, ParsedArguments::Action::fail) << c.args.front() << parsed.error;
      continue;
    }
    EXPECT_EQ(parsed.action, ParsedArguments::Action::fail) << c.args.front();
    EXPECT_NE(parsed.error.find(c.says), std::string::npos)
        << c.args.front() << ": " << parsed.error;
  }
  EXPECT_EQ(parseArguments({"--version"}).action, ParsedArguments::Action::version);
}

// "-" is standard output for one output that is a single file; a directory cannot be it, and a
// file named "-" is ./-.
TEST(OptionsTest, TakesStandardOutputForOneFileOutput) {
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
    const auto parsed = parseArguments(c.args);
    if (!c.says) {
      EXPECT_EQ(parsed.action, ParsedArguments::Action::capture) << c.args.front() << parsed.error;
      continue;
    }
    EXPECT_EQ(parsed.action, ParsedArguments::Action::fail) << c.args.front();
    EXPECT_NE(parsed.error.find(c.says), std::string::npos)
        << c.args.front() << ": " << parsed.error;
  }
  EXPECT_EQ(parseArguments({"--gif", "-"}).options.gif, "-");
}

// --- JSON -------------------------------------------------------------------------------------

std::string readText(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JsonTest, WritesOneEntryALineWithExactNumbersAndEscapedText) {
  Scratch dir;
  Json entries = Json::array();
  entries.push_back({{"s", "a\"b\\c\n"},
                     {"n", -3},
                     {"u", std::uint64_t{18446744073709551615u}},
                     {"f", 54925.445f},
                     {"whole", 4943290.0f},
                     {"inf", 1e30f * 1e30f},
                     {"t", 69'795'409'000},
                     {"z", 7}});
  entries.push_back({{"index", 2}, {"z", -1'500'000'000}});
  writeJsonArray(dir / "a.json", entries, "shown.json", {"t", "z"});
  EXPECT_EQ(readText(dir / "a.json"),
            "[\n  {\"s\": \"a\\\"b\\\\c\\n\", \"n\": -3, \"u\": 18446744073709551615, "
            "\"f\": 54925.445, \"whole\": 4943290, \"inf\": null, \"t\": 69.795409000, "
            "\"z\": 0.000000007},\n  {\"index\": 2, \"z\": -1.500000000}\n]\n");
  writeJsonArray(dir / "empty.json", Json::array(), "shown.json");
  EXPECT_EQ(readText(dir / "empty.json"), "[]\n");
  try {
    writeJsonArray(dir / "missing/a.json", entries, "out/a.json");
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write out/a.json: No such file or directory");
  }
}

// The decimal JSON text as a whole number of nanoseconds, by its digits alone; -1 when it holds
// more than nine decimals.
std::int64_t exactNanoseconds(const std::string& text) {
  const std::size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  std::string digits;
  for (const char c : mantissa) {
    if (c == '.') {
      exponent -= static_cast<int>(mantissa.size() - mantissa.find('.') - 1);
    } else {
      digits += c;
    }
  }
  for (exponent += 9; exponent > 0; --exponent) digits += '0';
  for (; exponent < 0; ++exponent) {
    if (digits.empty() || digits.back() != '0') return -1;
    digits.pop_back();
  }
  return digits.empty() ? 0 : std::stoll(digits);
}

TEST(JsonTest, TimesAreTheExactNanosecondsAndLimitsTheFloatsShortestDigits) {
  std::mt19937_64 random(12);
  std::vector<std::int64_t> times = {
      0, 1, 7, 999'999'999, 1'000'000'000, 69'795'409'000, 999'999'999'999'999};
  for (int i = 0; i < 100'000; ++i) {
    times.push_back(static_cast<std::int64_t>(random() % 1'000'000'000'000'000));
  }
  for (const std::int64_t t : times) {
    const std::string text = exactSeconds(t);
    ASSERT_EQ(exactNanoseconds(text), t) << text;
  }
  // Floats through the manifest writer, one a line.
  Scratch dir;
  Json entries = Json::array();
  std::vector<std::string> expected;
  for (int i = 0; i < 50'000; ++i) {
    const float limit = std::ldexp(static_cast<float>(random() % (1 << 24)), -int(random() % 30));
    entries.push_back({{"f", limit}});
    char digits[32];
    expected.emplace_back(digits, std::to_chars(digits, digits + 32, limit).ptr);
  }
  writeJsonArray(dir / "f.json", entries, "f.json");
  std::ifstream in(dir / "f.json");
  std::string line;
  std::getline(in, line);
  for (const std::string& e : expected) {
    std::getline(in, line);
    ASSERT_EQ(line.substr(0, line.find('}')), "  {\"f\": " + e) << line;
  }
}

// --- staged paths -----------------------------------------------------------------------------

TEST(StagedPathTest, PutsOutputsInPlaceOnlyWhenCommitted) {
  Scratch dir;
  {
    StagedPath file(StagedPath::Kind::file, dir / "kept.gif");
    std::ofstream(file.path()) << "data";
    EXPECT_NE(file.path(), dir / "kept.gif");
    EXPECT_EQ(fs::path(file.path()).parent_path(), fs::path(dir / "kept.gif").parent_path());
    commitAll({&file});
    StagedPath dropped(StagedPath::Kind::file, dir / "dropped.gif");
    std::ofstream(dropped.path()) << "half";
    StagedPath tree(StagedPath::Kind::directory, dir / "tree");
    fs::create_directory(tree.inside("sub"));
    std::ofstream(tree.inside("sub/f")) << "x";
  }
  EXPECT_EQ(dir.entries(), std::set<std::string>{"kept.gif"});
  std::string content;
  std::ifstream(dir / "kept.gif") >> content;
  EXPECT_EQ(content, "data");
}

TEST(StagedPathTest, ReplacesFilesAndEmptyDirectoriesButNothingElse) {
  Scratch dir;
  std::ofstream(dir / "old.png") << "old";
  fs::create_directory(dir / "empty");
  fs::create_directory(dir / "full");
  std::ofstream(dir / "full/mine") << "mine";
  {
    StagedPath file(StagedPath::Kind::file, dir / "old.png");
    std::ofstream(file.path()) << "new";
    StagedPath empty(StagedPath::Kind::directory, dir / "empty/");
    std::ofstream(empty.inside("a")) << "a";
    commitAll({&file, &empty});
  }
  std::string content;
  std::ifstream(dir / "old.png") >> content;
  EXPECT_EQ(content, "new");
  EXPECT_TRUE(fs::exists(dir / "empty/a"));
  struct {
    StagedPath::Kind kind;
    std::string path;
    const char* says;
  } refused[] = {
      {StagedPath::Kind::directory, dir / "full", "not empty"},
      {StagedPath::Kind::directory, dir / "old.png", "not a directory"},
      {StagedPath::Kind::file, dir / "empty", "is a directory"},
      {StagedPath::Kind::file, dir / "missing/x.gif", "No such file or directory"},
      {StagedPath::Kind::file, dir / "old.png/x.gif", "Not a directory"},
      {StagedPath::Kind::file, "", "empty path"},
  };
  for (const auto& r : refused) {
    try {
      StagedPath staged(r.kind, r.path);
      ADD_FAILURE() << r.path << " was accepted";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find(r.says), std::string::npos) << e.what();
    }
  }
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"empty", "full", "old.png"}));
}

std::string contentOf(const std::string& path) {
  std::string content;
  std::ifstream(path) >> content;
  return content;
}

TEST(StagedPathTest, FollowsLinksToTheirTargets) {
  Scratch dir;
  std::ofstream(dir / "real.gif") << "old";
  fs::create_symlink("real.gif", dir / "link.gif");
  fs::create_directory(dir / "real-dir");
  fs::create_directory_symlink(dir / "real-dir", dir / "dir-link");
  fs::create_symlink("made.png", dir / "dangling.png");
  {
    StagedPath file(StagedPath::Kind::file, dir / "link.gif");
    StagedPath tree(StagedPath::Kind::directory, dir / "dir-link/");
    StagedPath made(StagedPath::Kind::file, dir / "dangling.png");
    EXPECT_FALSE(file.direct());
    std::ofstream(file.path()) << "new";
    std::ofstream(tree.inside("a")) << "a";
    std::ofstream(made.path()) << "made";
    commitAll({&file, &tree, &made});
  }
  for (const char* link : {"link.gif", "dir-link", "dangling.png"}) {
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  }
  EXPECT_EQ(contentOf(dir / "real.gif"), "new");
  EXPECT_EQ(contentOf(dir / "real-dir/a"), "a");
  EXPECT_EQ(contentOf(dir / "made.png"), "made");
  EXPECT_EQ(dir.entries().size(), 6u);  // no temporary names
}

TEST(StagedPathTest, WritesFifosAndDevicesInPlace) {
  Scratch dir;
  ASSERT_EQ(::mkfifo((dir / "fifo").c_str(), 0666), 0);
  bool device = false;
  if (::geteuid() == 0) {
    device = ::mknod((dir / "null").c_str(), S_IFCHR | 0666, makedev(1, 3)) == 0;
  }
  // With its reader there, the FIFO opens at once, says nothing of a wait, and stays open
  // until the output is done.
  const int reader = ::open((dir / "fifo").c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  char* told = nullptr;
  std::size_t toldSize = 0;
  std::FILE* terminal = ::open_memstream(&told, &toldSize);
  {
    StagedPath fifo(StagedPath::Kind::file, dir / "fifo", terminal);
    EXPECT_TRUE(fifo.direct());
    EXPECT_EQ(fifo.finalPath(), dir / "fifo");
    std::ofstream(fifo.path()) << "through";
    char got[16] = {};
    EXPECT_EQ(::read(reader, got, sizeof got), 7);
    EXPECT_EQ(std::string(got), "through");
    EXPECT_EQ(::read(reader, got, sizeof got), -1) << "the reader saw the end already";
    if (device) {
      StagedPath null(StagedPath::Kind::file, dir / "null");
      EXPECT_TRUE(null.direct());
      std::ofstream(null.path()) << "gone";
      commitAll({&fifo, &null});
    }
    try {
      StagedPath tree(StagedPath::Kind::directory, dir / "fifo");
      ADD_FAILURE() << "a FIFO taken for a directory";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find("not a directory"), std::string::npos) << e.what();
    }
  }
  char end;
  EXPECT_EQ(::read(reader, &end, 1), 0) << "the reader never saw the end";
  ::close(reader);
  std::fclose(terminal);
  EXPECT_EQ(toldSize, 0u) << told;
  std::free(told);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  if (!device) GTEST_SKIP() << "character devices need root to make them with mknod";
  EXPECT_TRUE(fs::is_character_file(dir / "null"));
  EXPECT_EQ(dir.entries().size(), 2u);
}

TEST(StagedPathTest, PutsBackWhatItReplacedWhenALaterOutputCannotBePutInPlace) {
  Scratch dir;
  std::ofstream(dir / "a.gif") << "older";
  fs::create_directory(dir / "frames");
  {
    StagedPath gif(StagedPath::Kind::file, dir / "a.gif");
    StagedPath fresh(StagedPath::Kind::file, dir / "fresh.png");
    StagedPath frames(StagedPath::Kind::directory, dir / "frames");
    std::ofstream(gif.path()) << "newer";
    std::ofstream(fresh.path()) << "fresh";
    fs::remove_all(frames.path());  // its rename fails after the two before it
    EXPECT_THROW(commitAll({&gif, &fresh, &frames}), OutputError);
    EXPECT_EQ(contentOf(dir / "a.gif"), "older");
    EXPECT_FALSE(fs::exists(dir / "fresh.png"));
  }
  EXPECT_EQ(dir.entries(), (std::set<std::string>{"a.gif", "frames"}));
  EXPECT_EQ(contentOf(dir / "a.gif"), "older");
}

TEST(StagedPathTest, ChecksEveryDestinationAgainBeforeTheFirstRename) {
  Scratch dir;
  fs::create_directory(dir / "stills");
  {
    StagedPath gif(StagedPath::Kind::file, dir / "a.gif");
    StagedPath stills(StagedPath::Kind::directory, dir / "stills");
    std::ofstream(dir / "stills/intruder") << "mine";
    try {
      commitAll({&gif, &stills});
      ADD_FAILURE() << "a directory that filled up was replaced";
    } catch (const OutputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot write " + (dir / "stills") + ": the directory exists and is not empty");
    }
  }
  EXPECT_EQ(dir.entries(), std::set<std::string>{"stills"});
  EXPECT_EQ(contentOf(dir / "stills/intruder"), "mine");
}

TEST(StagedPathTest, RefusesPlacesThatCannotBeReplaced) {
  Scratch dir;
  for (const std::string& path :
       {dir / ".", dir / "..", std::string("/"), std::string("."), std::string("..")}) {
    try {
      StagedPath staged(StagedPath::Kind::directory, path);
      ADD_FAILURE() << path << " was accepted";
    } catch (const OutputError& e) {
      EXPECT_NE(std::string(e.what()).find("not the root directory, . or .."), std::string::npos)
          << e.what();
    }
  }
  EXPECT_TRUE(dir.entries().empty());
}

TEST(StagedPathTest, TellsWhenTwoPathsAreOneDestination) {
  Scratch dir;
  std::ofstream(dir / "file") << "x";
  fs::create_directory(dir / "d");
  fs::create_symlink("file", dir / "link");
  fs::create_symlink("missing", dir / "dangling");
  const struct {
    std::string a, b;
    bool same;
  } cases[] = {
      {dir / "file", dir / "./file", true},  {dir / "file", dir / "link", true},
      {dir / "d", dir / "d/", true},         {dir / "d/../file", dir / "file", true},
      {dir / "new", dir / "d/../new", true}, {dir / "dangling", dir / "missing", true},
      {dir / "file", dir / "d", false},      {dir / "new", dir / "d/new", false},
      {dir / "new", dir / "New", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(sameDestination(c.a, c.b), c.same) << c.a << " and " << c.b;
    EXPECT_EQ(sameDestination(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

// --- a whole capture --------------------------------------------------------------------------

TEST(CaptureTest, AStopSignalEndsTheRunAndLeavesNothing) {
  Scratch dir;
  CaptureOptions options;
  options.gif = dir / "a.gif";
  options.stills = dir / "stills";
  const std::atomic<int> stop{15};
  const CaptureResult result = runCapture(options, stop);
  EXPECT_EQ(result.status, 128 + 15);
  EXPECT_LT(result.duration, 100'000'000);  // the first refresh noticed it
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace vemu::capture
