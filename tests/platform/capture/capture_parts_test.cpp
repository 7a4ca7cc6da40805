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

#include "platform/capture/capture.h"
#include "platform/capture/gif_recorder.h"
#include "platform/capture/json.h"
#include "platform/capture/staged_path.h"
#include "platform/output_error/output_error.h"
#include "platform/picture/picture.h"
#include "support/scratch.h"

namespace vemu::capture {
namespace {

namespace fs = std::filesystem;
using test::Scratch;

// --- the GIF, read back -----------------------------------------------------------------------

struct GifFrame {
  // In pixels of the GIF's own canvas, so after the scaling: one picture pixel at scale 2 is a 2
  // by 2 area.
  Rect area;
  // In hundredths of a second, the unit of the GIF format.
  int delay;
  int disposal;
};

// Uses non-fatal checks because it returns a value. When the file doesn't open it returns no
// frames and leaves width and height as they were, so callers should assert on the frame count
// before indexing.
std::vector<GifFrame> readGif(const std::string& path, int& width, int& height) {
  int error = 0;
  GifFileType* gif = DGifOpenFileName(path.c_str(), &error);
  EXPECT_NE(gif, nullptr) << GifErrorString(error);
  std::vector<GifFrame> frames;
  if (!gif) return frames;
  // Loads the whole file; SavedImages and ImageCount, used below, are filled by this call.
  EXPECT_EQ(DGifSlurp(gif), GIF_OK);
  width = gif->SWidth;
  height = gif->SHeight;
  // A missing global colour map counts as 0 colours, which fails the check instead of
  // dereferencing null.
  EXPECT_EQ(gif->SColorMap ? gif->SColorMap->ColorCount : 0, 16);
  for (int i = 0; i < gif->ImageCount; ++i) {
    GraphicsControlBlock gcb{};
    // The result is not checked: a frame without a control extension ends up with delay 0, which
    // the callers' delay checks then catch.
    DGifSavedExtensionToGCB(gif, i, &gcb);
    const GifImageDesc& d = gif->SavedImages[i].ImageDesc;
    frames.push_back({Rect{d.Left, d.Top, d.Width, d.Height}, gcb.DelayTime, gcb.DisposalMode});
  }
  // Frees the saved images too; the frames hold copies of the numbers by now.
  DGifCloseFile(gif, &error);
  return frames;
}

TEST(GifRecorderTest, MergesRepeatsStoresChangesAndCarriesTheRounding) {
  Scratch dir;
  // Integer division gives 16,666,666 ns, so the picture at refresh 6 starts at 99,999,996 ns, a
  // hair under 10 hundredths. The expected delays hold only if starts are rounded to the nearest
  // hundredth; cutting off would give 9.
  const std::int64_t refresh = 1'000'000'000 / 60;
  Picture a, b, c;
  // Pixel x 30, y 21. At scale 2 its changed rectangle is 60,42 with size 2 by 2.
  b.pixels[21 * 320 + 30] = 4;
  c = b;
  // The bottom right pixel, x 319, y 199, tests the far edge: 638,398 at scale 2. As c starts as a
  // copy of b, this is their only difference.
  c.pixels[199 * 320 + 319] = 12;
  {
    GifRecorder gif(dir / "out.gif", ImageGeometry(2, false));
    const Picture* shown[] = {&a, &a, &b, &b, &b, &c, &a};
    for (std::size_t k = 0; k < std::size(shown); ++k) {
      // Compares the pictures by value, so a repeat counts as unchanged. Testing k == 0 first
      // keeps shown[k - 1] from reading before the array.
      const bool changed = k == 0 || !(*shown[k] == *shown[k - 1]);
      gif.picture(*shown[k], static_cast<std::int64_t>(k) * refresh, changed);
    }
    // The last picture shows for under half a hundredth more: it never shows.
    gif.finish(6 * refresh + 4'000'000, {});
    // The output sits under a temporary name until this call, so without it there would be no
    // out.gif to read back.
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
  // Each frame has to stay on screen, because the next one stores only the rectangle that changed
  // and is drawn over it.
  for (const auto& f : frames) EXPECT_EQ(f.disposal, DISPOSE_DO_NOT);
}

TEST(GifRecorderTest, SplitsShowingsLongerThanTheDelayFieldHolds) {
  Scratch dir;
  {
    GifRecorder gif(dir / "long.gif", ImageGeometry());
    Picture p;
    gif.picture(p, 0, true);
    gif.finish(1'000'000'000'000, {});  // 1000 s: 100000 hundredths
    commitAll({gif.output()});
  }
  int width = 0, height = 0;
  const auto frames = readGif(dir / "long.gif", width, height);
  ASSERT_EQ(frames.size(), 2u);
  EXPECT_EQ(frames[0].delay + frames[1].delay, 100000);
  // The delay field has 16 bits, so the first frame takes the largest value, 65535, and the second
  // carries the remaining 34465.
  EXPECT_EQ(frames[0].delay, 65535);
}

// --- JSON -------------------------------------------------------------------------------------

std::string readText(const std::string& path) {
  // A file that cannot be opened reads as an empty string, so a comparison with expected text
  // fails rather than throws.
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

TEST(JsonTest, WritesOneEntryALineWithExactNumbersAndEscapedText) {
  Scratch dir;
  Json entries = Json::array();
  // Picks the awkward values: text that needs escapes, the largest unsigned 64-bit number, a whole
  // float that must print without a fraction, and a product that overflows float to infinity,
  // which JSON cannot hold and which becomes null.
  entries.push_back({{"s", "a\"b\\c\n"},
                     {"n", -3},
                     {"u", std::uint64_t{18446744073709551615u}},
                     {"f", 54925.445f},
                     {"whole", 4943290.0f},
                     {"inf", 1e30f * 1e30f},
                     {"t", 69'795'409'000},
                     {"z", 7}});
  entries.push_back({{"index", 2}, {"z", -1'500'000'000}});
  // The keys in the last argument hold nanoseconds and are written as seconds with nine decimals,
  // so z = 7 becomes 0.000000007. Numbers under other keys, such as n and index, stay as they are.
  writeJsonArray(dir / "a.json", entries, "shown.json", {"t", "z"});
  EXPECT_EQ(readText(dir / "a.json"),
            "[\n  {\"s\": \"a\\\"b\\\\c\\n\", \"n\": -3, \"u\": 18446744073709551615, "
            "\"f\": 54925.445, \"whole\": 4943290, \"inf\": null, \"t\": 69.795409000, "
            "\"z\": 0.000000007},\n  {\"index\": 2, \"z\": -1.500000000}\n]\n");
  writeJsonArray(dir / "empty.json", Json::array(), "shown.json");
  EXPECT_EQ(readText(dir / "empty.json"), "[]\n");
  try {
    // The third argument is the name that errors show; the message below must carry it and not the
    // path really opened.
    writeJsonArray(dir / "missing/a.json", entries, "out/a.json");
    ADD_FAILURE() << "wrote into a missing directory";
  } catch (const OutputError& e) {
    EXPECT_EQ(std::string(e.what()), "cannot write out/a.json: No such file or directory");
  }
}

// The decimal JSON text as a whole number of nanoseconds, by its digits alone; -1 when it holds
// more than nine decimals.
std::int64_t exactNanoseconds(const std::string& text) {
  // Without an exponent e is npos, and substr(0, npos) then takes the whole text as the mantissa.
  const std::size_t e = text.find_first_of("eE");
  const std::string mantissa = text.substr(0, e);
  int exponent = e == std::string::npos ? 0 : std::stoi(text.substr(e + 1));
  std::string digits;
  for (const char c : mantissa) {
    if (c == '.') {
      // Each decimal lowers the exponent by one: 1.5 becomes digits 15 with exponent -1. Adding 9
      // below gives 8, so eight zeros follow and the result is 1500000000.
      exponent -= static_cast<int>(mantissa.size() - mantissa.find('.') - 1);
    } else {
      digits += c;
    }
  }
  for (exponent += 9; exponent > 0; --exponent) digits += '0';
  for (; exponent < 0; ++exponent) {
    // Only zeros may be dropped past the ninth decimal; another digit there would be a fraction of
    // a nanosecond.
    if (digits.empty() || digits.back() != '0') return -1;
    digits.pop_back();
  }
  // std::stoll throws on an empty string, which is what remains when the only digit was a dropped
  // zero.
  return digits.empty() ? 0 : std::stoll(digits);
}

TEST(JsonTest, TimesAreTheExactNanosecondsAndLimitsTheFloatsShortestDigits) {
  // The fixed seed makes each run test the same values, so a failure can be repeated.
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
    // An integer below 2^24 fits a float exactly and ldexp changes only its exponent, so no
    // rounding happens here and the limits cover many magnitudes.
    const float limit = std::ldexp(static_cast<float>(random() % (1 << 24)), -int(random() % 30));
    entries.push_back({{"f", limit}});
    char digits[32];
    // Without a precision, to_chars writes the shortest digits that read back as the same float.
    // It adds no terminating zero, so the string is built from the two pointers.
    expected.emplace_back(digits, std::to_chars(digits, digits + 32, limit).ptr);
  }
  writeJsonArray(dir / "f.json", entries, "f.json");
  std::ifstream in(dir / "f.json");
  std::string line;
  // Skips the line with the opening bracket.
  std::getline(in, line);
  for (const std::string& e : expected) {
    std::getline(in, line);
    // Cutting at the brace drops the comma between entries, which the last entry doesn't have.
    ASSERT_EQ(line.substr(0, line.find('}')), "  {\"f\": " + e) << line;
  }
}

// --- staged paths -----------------------------------------------------------------------------

TEST(StagedPathTest, PutsOutputsInPlaceOnlyWhenCommitted) {
  Scratch dir;
  {
    StagedPath file(StagedPath::Kind::file, dir / "kept.gif");
    // The unnamed stream closes at the end of the statement, so the data is written out before the
    // commit renames the file.
    std::ofstream(file.path()) << "data";
    EXPECT_NE(file.path(), dir / "kept.gif");
    // The working name is in the destination's own directory, which keeps the final rename within
    // one file system.
    EXPECT_EQ(fs::path(file.path()).parent_path(), fs::path(dir / "kept.gif").parent_path());
    commitAll({&file});
    StagedPath dropped(StagedPath::Kind::file, dir / "dropped.gif");
    std::ofstream(dropped.path()) << "half";
    StagedPath tree(StagedPath::Kind::directory, dir / "tree");
    fs::create_directory(tree.inside("sub"));
    std::ofstream(tree.inside("sub/f")) << "x";
  }
  // The dropped file and the filled tree were not committed, so leaving the block must have
  // removed them, contents included.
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
  // Each row pairs a destination with a part of the reason expected in the error. The constructor
  // itself must refuse, before any output is produced.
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

// Reads up to the first white space, enough for the one-word contents used here; a missing file
// gives an empty string.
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
  // The target doesn't exist yet; the commit must create made.png and keep the link.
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
  // A rename onto the link's own name would have replaced the link with a plain file or directory.
  for (const char* link : {"link.gif", "dir-link", "dangling.png"}) {
    EXPECT_TRUE(fs::is_symlink(dir / link)) << link;
  }
  EXPECT_EQ(contentOf(dir / "real.gif"), "new");
  EXPECT_EQ(contentOf(dir / "real-dir/a"), "a");
  EXPECT_EQ(contentOf(dir / "made.png"), "made");
  // Three links, real.gif, real-dir and made.png.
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
    // The stream above has closed, so -1 here shows that the StagedPath itself still holds the
    // FIFO open.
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
  // Closing flushes the memory stream and brings told and toldSize up to date, so it must come
  // before the check; the buffer is then the caller's to free.
  std::fclose(terminal);
  EXPECT_EQ(toldSize, 0u) << told;
  std::free(told);
  EXPECT_TRUE(fs::is_fifo(dir / "fifo"));
  // Skipping returns from the test, so it stands after the FIFO checks, which need no root.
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
    // Checked while the StagedPath objects still live, so the restoring is the work of commitAll
    // and not of their destructors.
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
    // The directory was empty when its StagedPath accepted it and fills up only now, so only a
    // second check at commit can notice.
    std::ofstream(dir / "stills/intruder") << "mine";
    try {
      commitAll({&gif, &stills});
      ADD_FAILURE() << "a directory that filled up was replaced";
    } catch (const OutputError& e) {
      EXPECT_EQ(std::string(e.what()),
                "cannot write " + (dir / "stills") + ": the directory exists and is not empty");
    }
  }
  // The GIF comes first in the list; a.gif would be here had its rename run before the stills
  // directory was checked.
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
  // Some names don't exist, so the comparison cannot rely on both files being there; New differs
  // from new only by case and must count as another destination.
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
    // The answer must not depend on the order of the two paths.
    EXPECT_EQ(sameDestination(c.b, c.a), c.same) << c.b << " and " << c.a;
  }
}

// --- a whole capture --------------------------------------------------------------------------

TEST(CaptureTest, AStopSignalEndsTheRunAndLeavesNothing) {
  Scratch dir;
  CaptureOptions options;
  options.gif = dir / "a.gif";
  options.stills = dir / "stills";
  // The signal number is set before the run starts, so the capture has to stop by itself without a
  // second thread.
  const std::atomic<int> stop{15};
  const CaptureResult result = runCapture(options, stop);
  // The usual shell convention for a program ended by a signal: 128 plus its number, here 143.
  EXPECT_EQ(result.status, 128 + 15);
  EXPECT_LT(result.duration, 100'000'000);  // the first refresh noticed it
  EXPECT_TRUE(dir.entries().empty());
}

}  // namespace
}  // namespace vemu::capture
